#pragma once

// The real xingyu-devstack process for end-to-end tests: a free block of loopback ports, a data
// folder of its own, started, waited for until it answers, stopped with SIGTERM.

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/settings/deployment_settings.h"

class StackProcess {
public:
    static constexpr int kPorts = 7;

    ~StackProcess() { stop(); }

    // Ports base+1..base+7 that nothing listens on right now. They stay below the system's range of
    // ephemeral ports (32768 and up), where the connections of tests running alongside take theirs
    // between this check and the stack's start.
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

    static QStringList baseArguments(const QString &dataDir, int portBase) {
        return {QStringLiteral("--data"),      dataDir,
                QStringLiteral("--port-base"), QString::number(portBase),
                QStringLiteral("--pace-ms"),   QStringLiteral("1")};
    }

    // Starts the stack and waits until its proxy answers; false when it did not come up.
    bool start(const QString &dataDir, int portBase, const QStringList &extra = {}) {
        _portBase = portBase;
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process->start(QStringLiteral(XINGYU_DEVSTACK_BIN), baseArguments(dataDir, portBase) + extra);
        if (!_process->waitForStarted(10000)) return false;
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

private:
    std::unique_ptr<QProcess> _process;
    int _portBase = 0;
};
