/*
 * Starts the binary, hands it all of its input up front and blocks until it ends, so one call is
 * one complete, non-interactive run reported as a CliRun.
 */
#pragma once

// Runs xingyu-cli as a subprocess with a data folder and a deployment file of its own.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    // Stays -1 after a timeout or a crash, so a check for 0, 1 or 2 fails.
    int code = -1;
    QString out;
    QString err;
};

inline CliRun runCli(const QString &dataDir, const QString &deployment, const QStringList &args,
                     const QByteArray &input = {}, int timeoutMs = 120000) {
    QProcess p;
    QStringList all{QStringLiteral("--data-dir"), dataDir};
    if (!deployment.isEmpty()) all << QStringLiteral("--deployment") << deployment;
    p.start(QStringLiteral(XINGYU_CLI_BIN), all + args);
    p.waitForStarted(10000);
    if (!input.isEmpty()) p.write(input);
    // End of file on stdin: a command that reads on gets an end instead of waiting for the
    // timeout.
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
