#pragma once

#include <QString>
#include <QStringList>
#include <QCoroTask>

class CliApp;

// Runs one command on the started controllers; returns the exit code (kExitOk, kExitFailed,
// kExitUsage). The interactive chat runs its slash commands through the same function.
QCoro::Task<int> runCommand(CliApp *app, QString command, QStringList args);

// The conversation as the terminal shows it: "你: …", "小屿: …", "系统: …".
QString messageLine(int type, const QString &content, const QString &askerName);
