// The share, save and preview procedures of a spell against the loopback object store and
// backend: the name prompt, the share page, toasts, credential refreshes and the registration.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "authentication/repository/app_writer_repository.h"
#include "spell_store.h"
#include "support/coro_test.h"
#include "support/fake_appwrite.h"
#include "support/test_services.h"

namespace {

// Runs AutoCodeShare's sharing, saving, preview and registration with loopback servers in place of
// the object store and the backend. FixedName plays the name prompt, and RecordingDevice the
// clipboard, the browser and the credential refresher; tests hand them in through
// AutoCodeShareAdapters. A share asks for a name, refreshes the credentials, uploads, shows a
// toast and hands name and link to the caller's callback. init builds services, store and share
// object anew for each test, and cleanup takes them down in the opposite order.
struct FixedName : SpellNamePrompt {
    // No value means the prompt was dismissed; an empty string is a valid answer, a spell without
    // a name.
    std::optional<QString> answer;
    QStringList asked;
    QCoro::Task<std::optional<QString>> askText(QString title, QString hint, QString button) override {
        asked = {title, hint, button};
        co_return answer;
    }
};

// One object fills three adapter roles. refreshes keeps the force flag of each call in order, so a
// test sees how many there were and which were forced.
struct RecordingDevice : TextClipboard, UrlOpener, CredentialsRefresher {
    QString clipboard;
    QStringList opened;
    QList<bool> refreshes;
    void setText(const QString &text) override { clipboard = text; }
    void openUrl(const QString &url) override { opened.append(url); }
    QCoro::Task<> refresh(bool force) override {
        refreshes.append(force);
        co_return;
    }
};

// Needs at least one toast: last() must not be called on an empty list.
QPair<ToastKind, QString> lastToast(const RecordingToastSink &toasts) {
    return {toasts.shown.last().kind, toasts.shown.last().text};
}

}  // namespace

class TestAutoCodeShare : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shareNamesAreShownAsText_data();
    void shareNamesAreShownAsText();
    void saveShowsSavedToast();
    void dismissedNameStopsEverything();
    void desktopPreview();
    void sharedSpellIsRegistered();

private:
    // Fresh per case: what one case uploads or counts is never seen by the next.
    std::unique_ptr<TestServices> _services;
    std::unique_ptr<FakeObjectStore> _store;
    QTemporaryDir _dir;
    std::unique_ptr<AutoCodeShare> _share;
    // Points into _share, so it holds good from init until cleanup resets that object.
    const AutoCodeFiles *_files = nullptr;
};

void TestAutoCodeShare::init() {
    resetTestProcess();
    _services = std::make_unique<TestServices>();
    _services->clock->set(QDateTime(QDate(2023, 8, 10), QTime(9, 0)).toMSecsSinceEpoch());
    _store = std::make_unique<FakeObjectStore>();
    QVERIFY(_store->start());
    // Every test starts with no spell folders.
    QDir(_dir.path()).removeRecursively();
    // removeRecursively takes the directory itself as well, so it has to be made again.
    QVERIFY(QDir().mkpath(_dir.path()));
    _share = std::make_unique<AutoCodeShare>(*_services, _dir.path());
    _files = &_share->files();
    AutoCodeParam param;
    // Links begin with this address, so a test can fetch the link it was given from the store
    // itself.
    param.shareBaseUrl = _store->publicBaseUrl();
    param.autoCodeShareDayLimit = 50;
    setRemoteConfig(remoteConfig().copyWith({.autoCodeParam = param}));
}

void TestAutoCodeShare::cleanup() {
    // _share was built from *_services, so it goes first and the services last.
    _share.reset();
    _store.reset();
    _services.reset();
}

void TestAutoCodeShare::shareNamesAreShownAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("empty name") << QString() << QString();
    QTest::newRow("markup") << "<script>alert(1)</script>"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;";
}

void TestAutoCodeShare::shareNamesAreShownAsText() {
    QFETCH(QString, name);
    QFETCH(QString, shownTitle);
    FixedName prompt;
    prompt.answer = name;
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.namePrompt = &prompt, .clipboard = &device, .credentials = &device};
    QStringList done;
    auto result = waitForRethrow(_share->shareOrSave(kAnswer, storeCredentials(*_store), true, adapters,
                                                     [&done](QString n, QString link) -> QCoro::Task<> {
                                                         done = {n, link};
                                                         co_return;
                                                     }));
    // The folder name comes from the answer text, so the link is known before the upload.
    const QString folder = AutoCodeFiles::folderName(kAnswer);
    const QString link = _store->publicBaseUrl() + folder + "/ZoroDazoreEnterShare.html";
    QVERIFY(result.has_value());
    QCOMPARE(result->second, link);
    QCOMPARE(done, (QStringList{name, link}));
    QCOMPARE(prompt.asked, (QStringList{"提示", "请输入法术名称(可为空)", "确定"}));
    QCOMPARE(device.refreshes, QList<bool>{false});
    // Clipboard and callback carry the name as typed; it is escaped in the page alone, since plain
    // text needs no escaping.
    QCOMPARE(device.clipboard, "我用 星屿APP 做了一个 " + name + " 应用，快来看看吧：" + link);
    QCOMPARE(lastToast(*_services->toasts), (QPair<ToastKind, QString>{ToastKind::Success, "分享链接已复制!"}));
    QCOMPARE(_services->toasts->shown.last().seconds, 5.0);

    // Fetched over HTTP, so this checks the uploaded copy and not the local file.
    const QString page = QString::fromUtf8(httpGet(link));
    QVERIFY(page.contains("<title>" + shownTitle + "</title>"));
    QVERIFY(page.contains("<h1>" + shownTitle + "</h1>"));
    QVERIFY(page.contains("src=\"" + _store->publicBaseUrl() + folder + "/index.html\""));
}

void TestAutoCodeShare::saveShowsSavedToast() {
    FixedName prompt;
    prompt.answer = QStringLiteral("计算器");
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.namePrompt = &prompt, .clipboard = &device, .credentials = &device};
    // With false a result still comes back, but nothing is put on the clipboard. The empty
    // callback is accepted too.
    QVERIFY(waitForRethrow(_share->shareOrSave(kAnswer, storeCredentials(*_store), false, adapters, {})).has_value());
    QCOMPARE(device.clipboard, QString());
    QCOMPARE(lastToast(*_services->toasts).second, QStringLiteral("法术已保存，可以到 我的页面 查看!"));

    // A failed upload: the error toast, a forced refresh, nothing registered.
    const QString other = kAnswer + "\n\n";
    _store->failNextPuts(1);
    bool registered = false;
    auto done = [&registered](QString, QString) -> QCoro::Task<> {
        registered = true;
        co_return;
    };
    QCOMPARE(waitForRethrow(_share->shareOrSave(other, storeCredentials(*_store), true, adapters, done)), std::nullopt);
    QVERIFY(!registered);
    QCOMPARE(lastToast(*_services->toasts),
             (QPair<ToastKind, QString>{ToastKind::Error, "上传失败，请重试，或者重启 APP！"}));
    // The list spans both calls: plain refreshes first, and the forced one after the failed
    // upload.
    QCOMPARE(device.refreshes, (QList<bool>{false, false, true}));
}

void TestAutoCodeShare::dismissedNameStopsEverything() {
    FixedName prompt;  // dismissed
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.namePrompt = &prompt, .clipboard = &device, .credentials = &device};
    const auto puts = _store->puts().size();
    // The prompt comes before all else: dismissing it leaves no refresh, no upload and no local
    // folder.
    QCOMPARE(waitForRethrow(_share->shareOrSave(kAnswer, storeCredentials(*_store), true, adapters, {})), std::nullopt);
    QCOMPARE(device.refreshes, QList<bool>{});
    QCOMPARE(_store->puts().size(), puts);
    QVERIFY(!QFile::exists(_files->folderPath(kAnswer)));
}

void TestAutoCodeShare::desktopPreview() {
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.urlOpener = &device, .credentials = &device};
    waitForRethrow(_share->desktopPreview(kAnswer, storeCredentials(*_store), adapters));
    QCOMPARE(device.opened,
             QStringList{_store->publicBaseUrl() + AutoCodeFiles::folderName(kAnswer) + "/ZoroDazoreEnter.html"});

    // Without credentials nothing is opened; the count below stays at the one page from the first
    // call.
    waitForRethrow(_share->desktopPreview(kAnswer + " ", std::nullopt, adapters));
    QCOMPARE(device.opened.size(), 1);
    QCOMPARE(lastToast(*_services->toasts), (QPair<ToastKind, QString>{ToastKind::Error, "暂无权限，请重启 App!"}));
    QCOMPARE(device.refreshes, (QList<bool>{false, false, true}));
}

void TestAutoCodeShare::sharedSpellIsRegistered() {
    FakeAppwrite appwrite(QStringLiteral("testproject000000001"));
    QVERIFY(appwrite.start());
    setRemoteConfig(remoteConfig().copyWith({.projectId = appwrite.projectId(), .projectServer = appwrite.endpoint()}));
    appwrite.onFunction("Auto-Code-Share", [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
    setCurrentUserId(QStringLiteral("u1"));
    AppWriterRepository repository(*_services);
    repository.initAppWriter();
    // The main prompt must be the newest message of subType 200: the older requirement is passed
    // over, and so is the later feedback of subType 800.
    const QList<Message> messages = {Message::ask("旧需求").copyWith({.subType = 200}),
                                     Message::ask("写一个计算器").copyWith({.subType = 200}),
                                     Message::ask("改成蓝色").copyWith({.subType = 800})};
    // The flag picks the model name: false gives gpt-5.6-terra, true gives gpt-5.6-sol. The second
    // call has no messages, and its main prompt is then empty.
    waitForRethrow(AutoCodeShare::registerSpell(&repository, kAnswer, messages, false, "计算器", "http://h/s.html"));
    waitForRethrow(AutoCodeShare::registerSpell(&repository, kAnswer, {}, true, "", "l"));

    const auto calls = appwrite.calls("Auto-Code-Share");
    QCOMPARE(calls.size(), 2);
    const QJsonObject first = calls[0].input;
    QCOMPARE(first.value("userId").toString(), QStringLiteral("u1"));
    // Title and prompt travel percent-encoded, so they are decoded before the comparison.
    QCOMPARE(QUrl::fromPercentEncoding(first.value("title").toString().toUtf8()), QStringLiteral("计算器"));
    QCOMPARE(QUrl::fromPercentEncoding(first.value("mainPrompt").toString().toUtf8()), QStringLiteral("写一个计算器"));
    QCOMPARE(first.value("useModel").toString(), QStringLiteral("gpt-5.6-terra"));
    // The MD5 of kAnswer's UTF-8 bytes, computed apart from this code.
    QCOMPARE(first.value("md5").toString(), QStringLiteral("2f34eb1e481aec05b04a5115971c38fb"));
    // The default of true makes a missing key fail here instead of passing as false.
    QCOMPARE(first.value("deleted").toBool(true), false);
    QCOMPARE(calls[1].input.value("useModel").toString(), QStringLiteral("gpt-5.6-sol"));
    QCOMPARE(calls[1].input.value("mainPrompt").toString(), QString());
}

QTEST_GUILESS_MAIN(TestAutoCodeShare)
#include "tst_auto_code_share.moc"
