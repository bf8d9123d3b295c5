#pragma once

// Runs xingyu-cli as a subprocess with a data folder and a deployment file of its own.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// environment: NAME=value entries on top of this process's environment.
inline CliRun runCli(const QString &dataDir, const QString &deployment, const QStringList &args,
                     const QByteArray &input = {}, int timeoutMs = 120000, const QStringList &environment = {}) {
    QProcess p;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
    }
    QStringList all{QStringLiteral("--data-dir"), dataDir};
    if (!deployment.isEmpty()) all << QStringLiteral("--deployment") << deployment;
    p.start(QStringLiteral(XINGYU_CLI_BIN), all + args);
    p.waitForStarted(10000);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    CliRun run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        run.err = QStringLiteral("timed out\n");
    } else if (p.exitStatus() == QProcess::NormalExit) {
        run.code = p.exitCode();
    }
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err += QString::fromUtf8(p.readAllStandardError());
    return run;
}
