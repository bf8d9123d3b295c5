// "导出" as the views drive it: the format question, then the folder on desktops or the share
// sheet on phones, the file written, and what the user is told.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ai_chat/views/export_adaptor.h"
#include "app/platform/share_sheet.h"
#include "support/test_services.h"

namespace {
QList<Message> messages() {
    return {Message::ask(QStringLiteral("<img src=x onerror=alert(1)>")),
            Message::answer(MsgStatus::success, {.content = QStringLiteral("```js\nconst a = 1;\n```")})};
}
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}
}  // namespace

class TestExportAdaptor : public QObject {
    Q_OBJECT
private slots:
    // Desktops: format, folder, the file whole under its own name, "导出成功"; a second export
    // in the same millisecond takes the next name.
    void desktopWritesIntoTheChosenFolder() {
        TestServices services;
        QTemporaryDir dir;
        ExportAdaptor exporter(services, {});
        QSignalSpy format(&exporter, &ExportAdaptor::formatRequested);
        QSignalSpy folder(&exporter, &ExportAdaptor::folderRequested);
        QSignalSpy finished(&exporter, &ExportAdaptor::finished);
        for (int round = 0; round < 2; ++round) {
            exporter.start(QStringLiteral("导出的会话"), messages());
            QCOMPARE(format.size(), round + 1);
            exporter.chooseFormat(0);
            QCOMPARE(folder.size(), round + 1);
            exporter.answerFolder(dir.path());
            QTRY_COMPARE(finished.size(), round + 1);
        }
        const QStringList files = filesIn(dir.path());
        QCOMPARE(files.size(), 2);
        QCOMPARE(finished.at(0).at(0).toString(), dir.filePath(files.at(0)));
        QFile file(dir.filePath(files.at(0)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("# 导出的会话"));
        QCOMPARE(services.toasts->texts(), (QStringList{QStringLiteral("导出成功"), QStringLiteral("导出成功")}));
        QVERIFY(!exporter.busy());
    }

    // What ends an export without a file: a folder that is not there (told why), the format or
    // the folder question dismissed (nothing said), nothing to export.
    void endsWithoutAFile() {
        TestServices services;
        QTemporaryDir dir;
        ExportAdaptor exporter(services, {});
        QSignalSpy finished(&exporter, &ExportAdaptor::finished);
        QSignalSpy format(&exporter, &ExportAdaptor::formatRequested);
        exporter.start(QStringLiteral("会话"), messages());
        exporter.chooseFormat(1);
        exporter.answerFolder(dir.filePath(QStringLiteral("gone")));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QString());
        QCOMPARE(services.toasts->texts().size(), 1);
        QVERIFY(services.toasts->texts().constFirst().startsWith(QStringLiteral("导出失败")));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("gone"))).exists());

        services.toasts->clear();
        exporter.start(QStringLiteral("会话"), messages());
        exporter.chooseFormat(-1);  // the format dialog closed
        exporter.answerFolder(dir.path());
        exporter.start(QStringLiteral("会话"), messages());
        exporter.chooseFormat(0);
        exporter.dismissFolder();
        exporter.answerFolder(dir.path());
        QCoreApplication::processEvents();
        QCOMPARE(filesIn(dir.path()), QStringList());
        QCOMPARE(services.toasts->texts(), QStringList());

        exporter.start(QStringLiteral("会话"), {});
        QCOMPARE(format.size(), 3);
        QCOMPARE(services.toasts->texts(), QStringList{QStringLiteral("没有可导出的消息")});
    }

    // Phones: no folder question; the file goes to the share sheet with its type, and the one
    // shared before is cleared away.
    void phoneSharesTheFile() {
        TestServices services(QStringLiteral("android"));
        QTemporaryDir dir;
        RecordingShareSheet sheet;
        ExportAdaptor::Devices devices;
        devices.shareSheet = &sheet;
        devices.supportDir = dir.path();
        ExportAdaptor exporter(services, devices);
        QSignalSpy folder(&exporter, &ExportAdaptor::folderRequested);
        QSignalSpy finished(&exporter, &ExportAdaptor::finished);
        exporter.start(QStringLiteral("会话"), messages());
        exporter.chooseFormat(1);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(folder.size(), 0);
        const QString first = finished.at(0).at(0).toString();
        QCOMPARE(QFileInfo(first).dir().path(), dir.filePath(QStringLiteral("exports")));
        QVERIFY(first.endsWith(QStringLiteral(".html")));
        QCOMPARE(sheet.shared(), (QList<RecordingShareSheet::Shared>{{first, QStringLiteral("text/html"), true}}));

        services.clock->advance(5);
        exporter.start(QStringLiteral("会话"), messages());
        exporter.chooseFormat(0);
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(sheet.shared().size(), 2);
        QCOMPARE(sheet.shared().at(1).mimeType, QStringLiteral("text/markdown"));
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("exports"))),
                 QStringList{QFileInfo(finished.at(1).at(0).toString()).fileName()});
        QCOMPARE(services.toasts->texts(), QStringList());
    }
};

QTEST_MAIN(TestExportAdaptor)
#include "tst_export_adaptor.moc"
