// The spell gallery without a display: who gets a list, the minimum loading time, the usage hint,
// and the card actions against a real backend peer.
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/view_model/auto_code_example_controller.h"
#include "chat_fixture.h"
#include "support/fake_http_server.h"

namespace {

// One object plays both the clipboard and the URL opener, so the tests pass &_device for both
// peers. Each call is appended, which lets a test check the order and the number of calls as well
// as the texts.
struct RecordingDevice : TextClipboard, UrlOpener {
    void setText(const QString &text) override { clipboard << text; }
    void openUrl(const QString &url) override { opened << url; }
    QStringList clipboard;
    QStringList opened;
};

QJsonObject spell(const QString &md5, const QString &title) {
    return {{"userId", "u1"},
            {"title", title},
            {"contentUrl", "http://s/" + md5 + "/share.html"},
            {"mainPrompt", "写一个" + title},
            {"md5", md5},
            {"useModel", "gpt-3.5-turbo-0613"}};
}

// Reduces a list to its ids, keeping order and duplicates, so one comparison covers both a pinned
// card's position and the removal of repeated cards.
QStringList md5s(const QList<AutoCodeExample> &list) {
    QStringList out;
    for (const AutoCodeExample &e : list) out << e.md5;
    return out;
}

}  // namespace

// Each test gets new services, a fake backend on a local port and a repository from init(), then
// makes its own controller. The controller holds raw pointers to _repository and _device, so it
// stays a local of the test and is gone before cleanup() destroys the repository.
class TstAutoCodeExampleController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void visitorLoadsNothing();
    void loadOutcomes_data();
    void loadOutcomes();
    void usageHintOnFirstTwoSuccessfulLoadsOnly();
    void fastBackendStillShowsLoadingForMinimum();
    void deleteAndPinChangeListWhateverBackendSays();
    void recommendedOffersOnlyPreviewAndShare();
    void shareCopyAndBrowser();

private:
    std::unique_ptr<AutoCodeExampleController> controller(bool isRecommend, const QString &userId = "u1");
    void answerList(const QJsonArray &list);

    std::unique_ptr<TestServices> _services;
    // Shared with _services: the same preferences and toast sink the controller writes to, kept
    // here so that tests can read them.
    std::shared_ptr<MemoryPreferences> _prefs;
    std::shared_ptr<RecordingToastSink> _toasts;
    std::unique_ptr<FakeAppwrite> _appwrite;
    std::unique_ptr<AppWriterRepository> _repository;
    RecordingDevice _device;
};

void TstAutoCodeExampleController::init() {
    resetTestProcess();
    _services = std::make_unique<TestServices>();
    _prefs = _services->preferences;
    _toasts = _services->toasts;
    _appwrite = std::make_unique<FakeAppwrite>();
    QVERIFY(_appwrite->start());
    // A minimum of zero keeps ordinary loads from waiting. Only
    // fastBackendStillShowsLoadingForMinimum raises it again.
    AutoCodeParam param = remoteConfig().autoCodeParam;
    param.loadAutoCodeExampleMinDuration = 0;
    setRemoteConfig(remoteConfig().copyWith(
        {.projectId = _appwrite->projectId(), .projectServer = _appwrite->endpoint(), .autoCodeParam = param}));
    _appwrite->onFunction("Auto-Code-Share",
                          [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
    _repository = std::make_unique<AppWriterRepository>(_services->services());
    // The backend is started first, then its endpoint goes into the config, and only then is the
    // repository initialised. The pin test repeats this order when it swaps backends.
    _repository->initAppWriter();
    _device = {};
    // This is static state that outlives a controller. Resetting it here stops the one-hour unit
    // of the minimum-time test from leaking into the next test.
    AutoCodeExampleController::secondUnit = std::chrono::milliseconds(1000);
}

void TstAutoCodeExampleController::cleanup() {
    // The repository goes before the backend it talks to.
    _repository.reset();
    _appwrite.reset();
}

std::unique_ptr<AutoCodeExampleController> TstAutoCodeExampleController::controller(bool isRecommend,
                                                                                    const QString &userId) {
    // userId is captured by value because the controller may ask for it long after this call has
    // returned and the reference parameter is gone. The wait peer is left at its default.
    AutoCodeExampleController::Peers peers{_repository.get(), &_device, &_device, [userId] { return userId; }};
    return std::make_unique<AutoCodeExampleController>(_services->services(), isRecommend, peers);
}

void TstAutoCodeExampleController::answerList(const QJsonArray &list) {
    // The list is copied into the handler, which runs only when a request arrives, after a
    // caller's temporary array has been destroyed. Calling this again puts a new answer in place
    // of the old one, which the retry in loadOutcomes relies on.
    _appwrite->onFunction("Auto-Code-Example-Page", [list](const FakeAppwrite::Call &) {
        return FakeAppwrite::envelope(1, "ok", "pageData",
                                      QJsonObject{{"autoCodeExampleList", list}, {"size", list.size()}, {"page", 1}});
    });
}

void TstAutoCodeExampleController::visitorLoadsNothing() {
    answerList({spell("a", "计算器")});
    // An empty user id stands for a visitor. The backend does have a card to give, so an empty
    // call log shows that the controller never asked.
    auto c = controller(false, QString());
    QSignalSpy changed(c.get(), &AutoCodeExampleController::changed);
    QSignalSpy hint(c.get(), &AutoCodeExampleController::hintRequested);
    waitForRethrow(c->load());
    QCOMPARE(c->phase(), AutoCodeExampleController::Phase::loading);
    QVERIFY(_appwrite->calls("Auto-Code-Example-Page").isEmpty());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(hint.size(), 0);
}

void TstAutoCodeExampleController::loadOutcomes_data() {
    QTest::addColumn<bool>("isRecommend");
    QTest::addColumn<int>("code");  // the backend's answer code; 1 is a page of results
    QTest::addColumn<QJsonArray>("list");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("own, filled") << false << 1 << QJsonArray{spell("a", "计算器"), spell("b", "时钟")}
                                 << int(AutoCodeExampleController::Phase::list) << QStringList{};
    // An empty page is still a successful load: the phase is list, and a toast tells the user how
    // to get a first card.
    QTest::newRow("own, empty") << false << 1 << QJsonArray{} << int(AutoCodeExampleController::Phase::list)
                                << QStringList{"暂无法术，可以使用 'ravo' 功能生成法术!"};
    // A refusal is reported through the phase and error(), not through a toast.
    QTest::newRow("recommended, refused")
        << true << 0 << QJsonArray{} << int(AutoCodeExampleController::Phase::error) << QStringList{};
}

void TstAutoCodeExampleController::loadOutcomes() {
    QFETCH(bool, isRecommend);
    QFETCH(int, code);
    QFETCH(QJsonArray, list);
    QFETCH(int, phase);
    QFETCH(QStringList, toasts);
    _appwrite->onFunction("Auto-Code-Example-Page", [code, list](const FakeAppwrite::Call &) {
        return FakeAppwrite::envelope(code, code == 1 ? "ok" : "列表坏了", "pageData",
                                      QJsonObject{{"autoCodeExampleList", list}});
    });
    auto c = controller(isRecommend);
    waitForRethrow(c->load());

    const auto calls = _appwrite->calls("Auto-Code-Example-Page");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].input.value("userId").toString(), QStringLiteral("u1"));
    // The default passed to toBool is the opposite of the expected value, so a request that lacks
    // the field fails the check instead of passing by luck.
    QCOMPARE(calls[0].input.value("isRecommend").toBool(!isRecommend), isRecommend);
    QCOMPARE(int(c->phase()), phase);
    QCOMPARE(c->list().size(), list.size());
    QCOMPARE(_toasts->texts(), toasts);
    if (!toasts.isEmpty()) QCOMPARE(_toasts->shown[0].seconds, 5.0);
    // Only the refused row goes on to the retry.
    if (c->phase() != AutoCodeExampleController::Phase::error) return;

    // "点击重试": back to the loading view at once, then the list.
    QCOMPARE(c->error(), QStringLiteral("列表坏了"));
    answerList({spell("a", "计算器")});
    QSignalSpy changed(c.get(), &AutoCodeExampleController::changed);
    // The coroutine runs at once up to its first suspension, so the checks below see the state
    // before any answer has been handled: one change signal, the loading phase and a cleared error
    // text.
    auto retry = c->retry();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(c->phase(), AutoCodeExampleController::Phase::loading);
    QCOMPARE(c->error(), QString());
    waitForRethrow(std::move(retry));
    QCOMPARE(c->phase(), AutoCodeExampleController::Phase::list);
    QCOMPARE(md5s(c->list()), QStringList{"a"});
}

void TstAutoCodeExampleController::usageHintOnFirstTwoSuccessfulLoadsOnly() {
    // A failed load shows no hint and does not count.
    _appwrite->onFunction("Auto-Code-Example-Page",
                          [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(0, "坏了"); });
    auto failing = controller(false);
    QSignalSpy failedHint(failing.get(), &AutoCodeExampleController::hintRequested);
    waitForRethrow(failing->load());
    QCOMPARE(failedHint.size(), 0);

    answerList({spell("a", "计算器")});
    QList<int> hints;
    // Every pass makes a new controller, so the count can only survive in the preferences. The
    // passes open the recommended list, the own list and the recommended list again, and the hints
    // come out as 1, 1, 0.
    for (int open = 0; open < 3; ++open) {
        auto c = controller(open % 2 == 0);  // both lists share the counter
        QSignalSpy hint(c.get(), &AutoCodeExampleController::hintRequested);
        waitForRethrow(c->load());
        hints << int(hint.size());
        if (!hint.isEmpty())
            QCOMPARE(hint[0],
                     (QVariantList{"提示", "列表左滑可以触发更多功能：例如完整预览、分享、删除、置顶等等", "确定"}));
    }
    // Had the failed load above been counted, this would read 1, 0, 0.
    QCOMPARE(hints, (QList<int>{1, 1, 0}));
    // The third load shows no hint and leaves the counter at 2.
    QCOMPARE(_prefs->getInt(AutoCodeExampleController::kGuildSpKey), 2);
}

void TstAutoCodeExampleController::fastBackendStillShowsLoadingForMinimum() {
    // A minimum far longer than any stall of the test, waited out until the test opens the gate.
    AutoCodeExampleController::secondUnit = std::chrono::hours(1);
    AutoCodeParam param = remoteConfig().autoCodeParam;
    param.loadAutoCodeExampleMinDuration = 1;
    setRemoteConfig(remoteConfig().copyWith({.autoCodeParam = param}));
    answerList({spell("a", "计算器")});
    FakeGate gate;
    std::optional<std::chrono::milliseconds> waited;
    AutoCodeExampleController::Peers peers{_repository.get(), &_device, &_device, [] { return QString("u1"); },
                                           [&](std::chrono::milliseconds rest) -> QCoro::Task<> {
                                               waited = rest;
                                               // The gate is checked first because awaiting a
                                               // signal that has already been emitted would never
                                               // resume. The lambda refers to gate and waited, so
                                               // both are declared before the controller and
                                               // outlive its task.
                                               if (!gate.isOpen()) co_await qCoro(&gate, &FakeGate::opened);
                                           }};
    AutoCodeExampleController c(_services->services(), false, peers);
    QElapsedTimer elapsed;
    // Started before load(), so this clock never shows less time than the controller itself has
    // spent.
    elapsed.start();
    auto task = c.load();
    // The backend has answered, yet the page still shows the loading view for the rest of the minimum.
    QTRY_COMPARE_WITH_TIMEOUT(_appwrite->calls("Auto-Code-Example-Page").size(), 1, 5000);
    // The backend logs the request before its answer reaches the controller, so the call count
    // alone does not prove that the wait has begun.
    QTRY_VERIFY(waited.has_value());
    const auto minimum = std::chrono::milliseconds(std::chrono::hours(1));
    // The rest may not exceed the hour, and the rest plus the time passed may not fall short of
    // it. If the answer took 40 ms and this line runs at 60 ms, the rest is 3,599,960 ms and the
    // sum 3,600,020 ms, just over the 3,600,000 required.
    QVERIFY2(*waited <= minimum && *waited + std::chrono::milliseconds(elapsed.elapsed()) >= minimum,
             qPrintable(QString::number(waited->count())));
    QCOMPARE(c.phase(), AutoCodeExampleController::Phase::loading);
    gate.open();
    waitForRethrow(std::move(task));
    QCOMPARE(c.phase(), AutoCodeExampleController::Phase::list);
}

void TstAutoCodeExampleController::deleteAndPinChangeListWhateverBackendSays() {
    // Two cards share the id "a", and removing "a" must drop both.
    answerList({spell("a", "计算器"), spell("b", "时钟"), spell("a", "计算器"), spell("c", "待办")});
    auto c = controller(false, "owner-7");
    waitForRethrow(c->load());

    // Offline-like backend: the card goes at once and the toast follows anyway.
    _appwrite->fault("POST", "/functions/", 502, "", "", 5);
    QSignalSpy changed(c.get(), &AutoCodeExampleController::changed);
    auto removing = c->remove("a");
    // Checked before the task is awaited: the card leaves the list without waiting for the
    // backend's answer.
    QCOMPARE(md5s(c->list()), (QStringList{"b", "c"}));
    QCOMPARE(changed.size(), 1);
    waitForRethrow(std::move(removing));
    QCOMPARE(_toasts->texts(), QStringList{"删除成功!"});

    // The new backend keeps the project id, which is read from the old one before the assignment
    // destroys it. It starts without the fault and with an empty call log, so the counts below
    // cover only what follows.
    _appwrite = std::make_unique<FakeAppwrite>(_appwrite->projectId());
    QVERIFY(_appwrite->start());
    setRemoteConfig(remoteConfig().copyWith({.projectServer = _appwrite->endpoint()}));
    _repository->initAppWriter();
    _appwrite->onFunction("Auto-Code-Share",
                          [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
    waitForRethrow(c->pin("c"));
    // Pinning moves the card to the front: b, c becomes c, b.
    QCOMPARE(md5s(c->list()), (QStringList{"c", "b"}));
    QCOMPARE(_toasts->texts(), (QStringList{"删除成功!", "置顶成功!"}));
    const auto calls = _appwrite->calls("Auto-Code-Share");
    QCOMPARE(calls.size(), 1);
    // The id comes from the controller's user, not from the record, whose userId is "u1".
    QCOMPARE(calls[0].input.value("userId").toString(), QStringLiteral("owner-7"));
    QCOMPARE(calls[0].input.value("md5").toString(), QStringLiteral("c"));
    // The title travels percent-encoded and is decoded here before comparing.
    QCOMPARE(QUrl::fromPercentEncoding(calls[0].input.value("title").toString().toUtf8()), QStringLiteral("待办"));
    QCOMPARE(calls[0].input.value("deleted").toBool(true), false);

    waitForRethrow(c->remove("b"));
    // Removing and pinning call the same backend function and differ in the deleted flag. The
    // default again opposes the expected value.
    QCOMPARE(_appwrite->calls("Auto-Code-Share").last().input.value("deleted").toBool(false), true);
    QCOMPARE(md5s(c->list()), QStringList{"c"});
    // An unknown card does nothing.
    waitForRethrow(c->pin("zz"));
    // Still the two calls made by pin("c") and remove("b").
    QCOMPARE(_appwrite->calls("Auto-Code-Share").size(), 2);
}

void TstAutoCodeExampleController::recommendedOffersOnlyPreviewAndShare() {
    // The actions depend only on the kind of list, so no load is needed.
    QCOMPARE(controller(true)->actions(), (QStringList{"完整预览", "分享"}));
    QCOMPARE(controller(false)->actions(), (QStringList{"删除", "置顶", "完整预览", "分享"}));
}

void TstAutoCodeExampleController::shareCopyAndBrowser() {
    answerList({spell("a", "计算器")});
    auto c = controller(true);
    waitForRethrow(c->load());
    c->share("a");
    c->copyPrompt("a");
    c->openInBrowser("a");
    // Sharing and copying both write to the clipboard, in call order, and each shows a toast.
    // Opening the browser does neither.
    QCOMPARE(_device.clipboard,
             (QStringList{"我用 星屿APP 做了一个 “计算器” 应用，快来看看吧：http://s/a/share.html", "写一个计算器"}));
    QCOMPARE(_toasts->texts(), (QStringList{"分享链接已复制!", "咒语已复制!"}));
    QCOMPARE(_toasts->shown[0].seconds, 5.0);
    QCOMPARE(_device.opened, QStringList{"http://s/a/share.html"});
}

// Runs on a core application, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstAutoCodeExampleController)
#include "tst_auto_code_example_controller.moc"
#include "support/process_services.h"
