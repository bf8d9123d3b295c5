// One window per data folder: a second claim on the same folder (however it is spelled) asks the
// first to come forward and is refused; another folder, or a folder whose process has gone, is free.
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/single_instance.h"

class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void secondClaimRaisesTheFirst() {
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        SingleInstance first(folder);
        QVERIFY(first.claim());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        // The same folder by another path: refused, and the first is asked to show itself.
        SingleInstance second(dir.path() + QStringLiteral("/./data/"));
        QCOMPARE(second.socketName(), first.socketName());
        QVERIFY(!second.claim());
        QTRY_COMPARE(raised.count(), 1);

        SingleInstance other(dir.filePath(QStringLiteral("other")));
        QVERIFY(other.socketName() != first.socketName());
        QVERIFY(other.claim());
    }

    // A process that died leaves its socket name behind; the next start takes it over.
    void leftOverNameIsTakenOver() {
        const QString folder = dir.filePath(QStringLiteral("crashed"));
        QVERIFY(QDir().mkpath(folder));
        const QString name = SingleInstance::socketNameFor(folder);
        {
            QLocalServer dead;
            QVERIFY(dead.listen(name));
            // Closing without removing the file is what a crash leaves on Unix.
        }
        SingleInstance next(folder);
        QVERIFY(next.claim());
        SingleInstance after(folder);
        QVERIFY(!after.claim());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
