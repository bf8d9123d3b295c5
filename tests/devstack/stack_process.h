#pragma once

// The real xingyu-devstack process for end-to-end tests: a block of loopback ports the stack binds
// itself, a data folder of its own, its clock fixed at noon, started, waited for until it answers,
// stopped with SIGTERM.

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/settings/deployment_settings.h"

class StackProcess {
public:
    static constexpr int kPorts = 7;

    ~StackProcess() { stop(); }

    // A base whose ports base+1..base+7 nothing listens on right now, for a stack that is refused
    // before it listens. A stack that runs chooses its block itself (start below).
    static int freePortBase() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int base = 20000 + int(QRandomGenerator::global()->bounded(12000));
            bool free = true;
            for (int i = 1; i <= kPorts && free; ++i) {
                QTcpServer probe;
                free = probe.listen(QHostAddress::LocalHost, quint16(base + i));
            }
            if (free) return base;
        }
        return -1;
    }

    // Noon of the day the tests started: the stack's clock stands there, so a check of "today"
    // never straddles midnight, not even across a restart.
    static QString fixedNoon() {
        static const QString noon = QDateTime(QDate::currentDate(), QTime(12, 0)).toString(Qt::ISODate);
        return noon;
    }

    static QStringList baseArguments(const QString &dataDir, int portBase) {
        return {QStringLiteral("--data"),        dataDir,
                QStringLiteral("--port-base"),   QString::number(portBase),
                QStringLiteral("--pace-ms"),     QStringLiteral("1"),
                QStringLiteral("--clock-fixed"), fixedNoon()};
    }

    // Starts the stack on a block of ports it binds itself (so no other process can take one
    // between a check and the start) and waits until it answers; false when it did not come up.
    // portBase() tells the block.
    bool start(const QString &dataDir, const QStringList &extra = {}) { return launch(dataDir, 0, extra); }

    // Starts it again on a block the app already points at, as after a restart; while the ports
    // are still held (the previous process is going away) it tries again.
    bool startOn(const QString &dataDir, int portBase, const QStringList &extra = {}) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (launch(dataDir, portBase, extra)) return true;
            QTest::qWait(250);
        }
        return false;
    }

    int portBase() const { return _portBase; }

    // SIGTERM; the exit code of a clean stop is 0.
    int stop() {
        if (!_process || _process->state() == QProcess::NotRunning) return _process ? _process->exitCode() : -1;
        _process->terminate();
        if (!_process->waitForFinished(10000)) {
            _process->kill();
            _process->waitForFinished(5000);
            return -1;
        }
        return _process->exitStatus() == QProcess::NormalExit ? _process->exitCode() : -1;
    }

    QString url(int offset, const QString &path = {}) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(_portBase + offset) + path;
    }

    // The stack's own deployment settings, as --print-deployment writes them.
    static DeploymentSettings deployment(int portBase) {
        QProcess p;
        p.start(QStringLiteral(XINGYU_DEVSTACK_BIN),
                {QStringLiteral("--print-deployment"), QStringLiteral("--port-base"), QString::number(portBase)});
        p.waitForFinished(10000);
        return DeploymentSettings::fromJson(QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
                                            QStringLiteral("xingyu-devstack"));
    }

    DeploymentSettings deployment() const { return deployment(_portBase); }

    // Everything the stack printed on its standard output so far.
    QString output() {
        if (_process) _output += QString::fromUtf8(_process->readAllStandardOutput());
        return _output;
    }

private:
    // Starts the process (port base 0: it chooses), learns its block from the listening line and
    // waits until its proxy answers.
    bool launch(const QString &dataDir, int portBase, const QStringList &extra) {
        stop();
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process->start(QStringLiteral(XINGYU_DEVSTACK_BIN), baseArguments(dataDir, portBase) + extra);
        if (!_process->waitForStarted(10000)) return false;
        static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)-"));
        QString out;
        QRegularExpressionMatch match;
        QElapsedTimer waited;
        waited.start();
        while (!(match = listening.match(out)).hasMatch()) {
            if (_process->state() != QProcess::Running || waited.elapsed() > 20000) return false;
            _process->waitForReadyRead(100);
            out += QString::fromUtf8(_process->readAllStandardOutput());
        }
        _output = out;
        _portBase = match.captured(1).toInt() - 1;
        QNetworkAccessManager nam;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (_process->state() != QProcess::Running) return false;
            QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url(1, QStringLiteral("/__devstack/health")))));
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000)) reply->abort();
            const bool up = reply->error() == QNetworkReply::NoError;
            reply->deleteLater();
            if (up) return true;
            QTest::qWait(100);
        }
        return false;
    }

    std::unique_ptr<QProcess> _process;
    int _portBase = 0;
    QString _output;
};
