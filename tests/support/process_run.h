#pragma once

// Runs one of the product's programs as a subprocess and keeps what it printed, for tests of the
// terminal client and of the window's start.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProcessRun {
    int code = -1;  // -1 when the program crashed or timed out
    QString out;
    QString err;

    // The stderr lines Qt's logging wrote under the message pattern "log %{category}: %{message}".
    QStringList logLines() const {
        QStringList lines;
        for (const QString &line : err.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("log "))) lines << line;
        return lines;
    }
    QString explain() const {
        return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3").arg(code).arg(out, err);
    }
};

// input goes to stdin, which is then closed; a run past timeoutMs is killed.
inline ProcessRun runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             const QByteArray &input = {}, int timeoutMs = 60000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForStarted(10000);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    ProcessRun run;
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
