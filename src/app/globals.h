#pragma once

#include <QList>
#include <QString>

#include "app/process/process_values.h"

class GlobalRemoteConfig;
struct SystemMessage;

// The process-wide values the product names (process_values.h), the configuration record and the
// system-message list in force. Services are not here: the wiring hands them to every controller
// and repository through its constructor (app/services.h). Single-threaded like the rest of the
// app: no locking.

// The configuration record in force (defined with the record in app/config); created on first use
// with the built-in defaults, replaced by the wiring with the deployment's and as a whole when a
// document is applied.
const GlobalRemoteConfig &remoteConfig();
void setRemoteConfig(const GlobalRemoteConfig &config);
void resetRemoteConfig();

// The in-memory system-message list (defined in app/system_message, with its lookups).
const QList<SystemMessage> &systemMessageList();
void setSystemMessageList(QList<SystemMessage> list);
void resetSystemMessageList();

// Back to process-start values: default record, empty user, version from the
// package, the one-entry system-message list. For tests.
void resetGlobals();
