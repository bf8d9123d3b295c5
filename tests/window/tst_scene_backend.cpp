// Whether the window takes the machine for one without a GPU: by the render nodes of a device
// folder and Mesa's own switch.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "word/views/scene_backend.h"

// Rows of file names and an environment value are turned into a throwaway device folder and a
// process-wide setting, and the verdict of `drawsWithoutGpu` on them is compared with the row's.
// The variable is shared by the whole process, so each run puts it back before comparing.
class TestSceneBackend : public QObject {
    Q_OBJECT

private slots:
    void withoutGpu_data() {
        QTest::addColumn<QStringList>("nodes");
        // Empty means the variable is unset for the call, not set to an empty string.
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<bool>("withoutGpu");
        QTest::newRow("no device folder entries") << QStringList{} << QByteArray() << true;
        QTest::newRow("only a card node") << QStringList{"card0"} << QByteArray() << true;
        QTest::newRow("a render node") << QStringList{"card0", "renderD128"} << QByteArray() << false;
        QTest::newRow("render node, Mesa told software") << QStringList{"renderD128"} << QByteArray("1") << true;
        // With the row above: the value counts, not mere presence; "1" outweighs renderD128, "0"
        // leaves it deciding.
        QTest::newRow("render node, switch off") << QStringList{"renderD128"} << QByteArray("0") << false;
    }
    void withoutGpu() {
        QFETCH(QStringList, nodes);
        QFETCH(QByteArray, forced);
        QFETCH(bool, withoutGpu);
        QTemporaryDir dri;
        for (const QString &node : nodes) {
            QFile file(QDir(dri.path()).filePath(node));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray before = qgetenv("LIBGL_ALWAYS_SOFTWARE");
        if (forced.isEmpty())
            qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        else
            qputenv("LIBGL_ALWAYS_SOFTWARE", forced);
        const bool answer = drawsWithoutGpu(dri.path().toLocal8Bit().constData());
        // Restored ahead of QCOMPARE, which returns from the function on a mismatch and would skip
        // it.
        if (before.isEmpty())
            qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        else
            qputenv("LIBGL_ALWAYS_SOFTWARE", before);
        QCOMPARE(answer, withoutGpu);
    }
};

QTEST_GUILESS_MAIN(TestSceneBackend)
#include "tst_scene_backend.moc"
