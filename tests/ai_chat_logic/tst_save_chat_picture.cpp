// Saving the chat picture: a PNG into the chosen folder on desktops, through the gallery on phones.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ai_chat/logic/save_chat_picture.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/file_picker.h"
#include "app/platform/gallery.h"
#include "app/platform/platform_info.h"
#include "chat_fixture.h"

namespace {

// One flat colour in a size that is not square: swapped sides would fail the size check, and any
// pixel can stand for the whole picture.
QImage picture() {
    QImage image(36, 72, QImage::Format_RGB32);
    image.fill(QColor(0x21, 0x96, 0xF3));
    return image;
}

}  // namespace

// Each test puts recording fakes into a ChatPictureSaveContext, runs saveChatPicture() to its end
// and then compares its bool result with the traces left behind: the file on disk, the picker or
// gallery requests and the toasts.
class TstSaveChatPicture : public QObject {
    Q_OBJECT
private slots:
    void init();
    void desktopWritesPngIntoChosenFolder();
    void desktopFailuresAndCancel();
    void phoneHandsFileToGallery_data();
    void phoneHandsFileToGallery();

private:
    // The analytics events as "event@page".
    QStringList events() const;

    // _toasts and _platform share the objects held by _services, so init() has to renew all three
    // together; a pointer kept from an earlier TestServices would not see the new toasts.
    std::unique_ptr<TestServices> _services;
    std::shared_ptr<RecordingToastSink> _toasts;
    std::shared_ptr<FixedPlatformInfo> _platform;
};

// Qt Test runs this before every test function and every data row, so toasts and events start
// empty each time.
void TstSaveChatPicture::init() {
    resetTestProcess();
    _services = std::make_unique<TestServices>();
    // The clock reading becomes part of the file name, here lumo_share_1700000000123.png, so it
    // must be fixed before a save.
    _services->clock->set(1700000000123);
    _toasts = _services->toasts;
    _platform = _services->platform;
}

// An event without a page_name attribute comes out as "id@", because a missing value converts to
// an empty string.
QStringList TstSaveChatPicture::events() const {
    QStringList out;
    for (const RecordingAnalyticsSink::Event &e : _services->analytics->events)
        out << e.id + QLatin1Char('@') + e.attributes.value(QStringLiteral("page_name")).toString();
    return out;
}

void TstSaveChatPicture::desktopWritesPngIntoChosenFolder() {
    QTemporaryDir dir;
    RecordingFilePicker picker(dir.path());
    ChatPictureSaveContext context;
    context.filePicker = &picker;
    QVERIFY(waitForRethrow(saveChatPicture(_services->services(), context, picture())));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("lumo_share_1700000000123.png"));
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    QCOMPARE(saved.size(), QSize(36, 72));
    // PNG is lossless and qRgb() sets alpha to 0xFF, so the whole pixel value can be compared
    // exactly.
    QCOMPARE(saved.pixel(5, 60), qRgb(0x21, 0x96, 0xF3));
    QCOMPARE(_toasts->texts(), QStringList{QStringLiteral("保存成功")});
    QCOMPARE(picker.requests().size(), 1);
}

void TstSaveChatPicture::desktopFailuresAndCancel() {
    // The context is reused with a new picker for each case. Toasts accumulate across the cases,
    // so the two silent ones have to run before the one that reports an error.
    ChatPictureSaveContext context;
    // Folder choice dismissed: nothing written, nothing said.
    RecordingFilePicker dismissed(std::nullopt);
    context.filePicker = &dismissed;
    QVERIFY(!waitForRethrow(saveChatPicture(_services->services(), context, picture())));
    QVERIFY(_toasts->shown.isEmpty());

    // A picture that encodes to nothing stops before asking for a folder.
    QTemporaryDir dir;
    // This picker would deliver a usable folder, so the false result below can only come from the
    // empty picture.
    RecordingFilePicker chosen(dir.path());
    context.filePicker = &chosen;
    QVERIFY(!waitForRethrow(saveChatPicture(_services->services(), context, QImage())));
    QVERIFY(chosen.requests().isEmpty());
    QVERIFY(_toasts->shown.isEmpty());

    // A folder that cannot take the file (here a plain file stands where the folder should be).
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    // Opening for writing creates the file; a path beneath a plain file cannot be created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingFilePicker unwritable(blocker.fileName());
    context.filePicker = &unwritable;
    QVERIFY(!waitForRethrow(saveChatPicture(_services->services(), context, picture())));
    QCOMPARE(_toasts->texts(), QStringList{QStringLiteral("保存失败")});
    QCOMPARE(_toasts->shown.first().kind, ToastKind::Error);
}

// "accepted" is both the fake gallery's answer and the result expected from the save.
void TstSaveChatPicture::phoneHandsFileToGallery_data() {
    QTest::addColumn<QString>("os");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("android, saved") << QStringLiteral("android") << true;
    QTest::newRow("ios, saved") << QStringLiteral("ios") << true;
    QTest::newRow("android, refused") << QStringLiteral("android") << false;
}

void TstSaveChatPicture::phoneHandsFileToGallery() {
    QFETCH(QString, os);
    QFETCH(bool, accepted);
    _platform->setOs(os);
    QTemporaryDir support;
    RecordingGallery gallery(accepted);
    // The phone path gets a working picker too, so the empty request list below proves that it was
    // not consulted.
    RecordingFilePicker picker(support.path());
    ChatPictureSaveContext context;
    context.gallery = &gallery;
    context.filePicker = &picker;
    context.supportDir = support.path();

    QCOMPARE(waitForRethrow(saveChatPicture(_services->services(), context, picture())), accepted);
    const QString path = QDir(support.path()).filePath(QStringLiteral("lumo_share_1700000000123.png"));
    QCOMPARE(gallery.saved(), QStringList{path});
    QVERIFY(picker.requests().isEmpty());
    // The gallery keeps its own copy; a refused file stays where it was written.
    QCOMPARE(QFile::exists(path), !accepted);
    QCOMPARE(_toasts->texts(), QStringList{accepted ? QStringLiteral("保存成功") : QStringLiteral("保存失败")});
    // Only an accepted picture is counted in analytics; a refusal leaves the event list empty.
    QCOMPARE(events(), accepted ? QStringList{QStringLiteral("save_image@create_share_image")} : QStringList{});
}

QTEST_GUILESS_MAIN(TstSaveChatPicture)
#include "tst_save_chat_picture.moc"
#include "support/process_services.h"
