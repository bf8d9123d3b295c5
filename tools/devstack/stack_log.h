/*
 * Defines the stack's logging category inline, so several sources can include it.
 */
#pragma once

#include <QLoggingCategory>

inline Q_LOGGING_CATEGORY(lcDevstack, "xingyu.devstack")
