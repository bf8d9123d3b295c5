// Sharing a conversation as text: the desktop folder picker, the Android file and the iOS sheet.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ai_chat/logic/share_save_message.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/file_picker.h"
#include "app/platform/platform_info.h"
#include "app/platform/share_sheet.h"
#include "chat_fixture.h"

namespace {

// One message from each kind of speaker, so a single exported text shows the user, assistant and
// system labels together.
QList<Message> conversation() {
    return {Message::ask(QStringLiteral("你好")), answerMessage(QStringLiteral("你好呀")),
            Message::system(QStringLiteral("提示"), MsgStatus::success)};
}

// A file that cannot be opened reads as empty text, so the caller's comparison fails instead of
// the helper. Decoding as UTF-8 also pins the encoding of the export.
QString readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// The tests feed the same conversation through shareSaveMessage() and vary the platform, the login
// state and the fakes in ShareSaveContext. The returned string is the path of the written file, or
// empty when no file was written.
class TstShareSaveMessage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void desktopSavesIntoChosenFolder_data();
    void desktopSavesIntoChosenFolder();
    void desktopDismissedWritesNothing();
    void androidSharesFileIosSharesText();

private:
    std::unique_ptr<TestServices> _services;
    std::shared_ptr<RecordingToastSink> _toasts;
    std::shared_ptr<FixedPlatformInfo> _platform;
};

// The fixed clock gives the file name lumo_share_1700000000123.txt, and the new services start
// each data row with no toasts.
void TstShareSaveMessage::init() {
    resetTestProcess();
    _services = std::make_unique<TestServices>();
    _services->clock->set(1700000000123);
    _toasts = _services->toasts;
    _platform = _services->platform;
}

// The rows differ only in the label of the question: "你" for a visitor, the username "小明" after
// login. Each message ends with a line feed, the last one included.
void TstShareSaveMessage::desktopSavesIntoChosenFolder_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("visitor") << false << QStringLiteral("你:你好\n小屿:你好呀\n系统:提示\n");
    QTest::newRow("logged in") << true << QStringLiteral("小明:你好\n小屿:你好呀\n系统:提示\n");
}

void TstShareSaveMessage::desktopSavesIntoChosenFolder() {
    QFETCH(bool, loggedIn);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    RecordingFilePicker picker(dir.path());
    ShareSaveContext context;
    context.filePicker = &picker;
    // A visitor is simply a context whose authState keeps its default.
    if (loggedIn) {
        AuthResult result;
        result.username = QStringLiteral("小明");
        context.authState = AuthSuccess{result};
    }
    const QString path = waitForRethrow(shareSaveMessage(_services->services(), context, conversation()));
    QCOMPARE(path, QDir(dir.path()).filePath(QStringLiteral("lumo_share_1700000000123.txt")));
    QCOMPARE(readAll(path), expected);
    QCOMPARE(_toasts->texts(), QStringList{QStringLiteral("保存成功")});
    QCOMPARE(picker.requests().size(), 1);
}

void TstShareSaveMessage::desktopDismissedWritesNothing() {
    RecordingFilePicker picker(std::nullopt);
    ShareSaveContext context;
    context.filePicker = &picker;
    // QString comparison treats null and empty alike, so this accepts either form.
    QCOMPARE(waitForRethrow(shareSaveMessage(_services->services(), context, conversation())), QString());
    QVERIFY(_toasts->shown.isEmpty());

    // An unwritable folder is reported as nothing saved, never as success.
    RecordingFilePicker missing(QStringLiteral("/nonexistent/folder"));
    // Unlike the dismissed picker, this one does return a folder, so the empty result comes from
    // the write; no toast is expected for it either.
    context.filePicker = &missing;
    QCOMPARE(waitForRethrow(shareSaveMessage(_services->services(), context, conversation())), QString());
    QVERIFY(_toasts->shown.isEmpty());
}

// Both platforms use one sheet, whose records accumulate: one entry after the Android run, two
// after the iOS run.
void TstShareSaveMessage::androidSharesFileIosSharesText() {
    QTemporaryDir support;
    RecordingShareSheet sheet;
    ShareSaveContext context;
    context.shareSheet = &sheet;
    context.supportDir = support.path();

    _platform->setOs(QStringLiteral("android"));
    const QString path = waitForRethrow(shareSaveMessage(_services->services(), context, conversation()));
    QCOMPARE(path, QDir(support.path()).filePath(QStringLiteral("lumo_share_1700000000123.txt")));
    QCOMPARE(readAll(path), QStringLiteral("你:你好\n小屿:你好呀\n系统:提示\n"));
    QCOMPARE(sheet.shared().size(), 1);
    QVERIFY(sheet.shared().first().isFile);
    // For a file share the recorded text is the path of the file, not the conversation.
    QCOMPARE(sheet.shared().first().text, path);

    _platform->setOs(QStringLiteral("ios"));
    // The text goes straight to the sheet on iOS, so there is no path to return.
    QCOMPARE(waitForRethrow(shareSaveMessage(_services->services(), context, conversation())), QString());
    QCOMPARE(sheet.shared().size(), 2);
    QCOMPARE(sheet.shared().last(),
             (RecordingShareSheet::Shared{QStringLiteral("你:你好\n小屿:你好呀\n系统:提示\n"), {}, false}));
    QVERIFY(_toasts->shown.isEmpty());
}

// Files and text need only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TstShareSaveMessage)
#include "tst_share_save_message.moc"
#include "support/process_services.h"
