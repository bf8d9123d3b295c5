#pragma once

// Runs xingyu-cli as a subprocess with a data folder and a deployment file of its own.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/process_run.h"

using CliRun = ProcessRun;

// environment: NAME=value entries on top of this process's environment.
inline CliRun runCli(const QString &dataDir, const QString &deployment, const QStringList &args,
                     const QByteArray &input = {}, int timeoutMs = 120000, const QStringList &environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    QStringList all{QStringLiteral("--data-dir"), dataDir};
    if (!deployment.isEmpty()) all << QStringLiteral("--deployment") << deployment;
    return runProcess(QStringLiteral(XINGYU_CLI_BIN), all + args, env, input, timeoutMs);
}
