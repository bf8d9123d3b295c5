#pragma once

#include <QString>

// Life state of a message. Never stored: a message read back from the database is `success`.
enum class MsgStatus { success, error, waiting, typing, start };

// "MsgStatus." followed by the value name.
QString msgStatusText(MsgStatus status);
