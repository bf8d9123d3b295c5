// Generated pages in a real browser engine (QtWebEngine, offscreen): the demo stack's example apps
// and a page freshly generated, uploaded and shared through the product's own procedure load with
// their title and their app, without script errors, and the calculator adds up.
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "ai_chat/model/chat_entry.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app_session.h"
#include "stack_process.h"
#include "support/web_engine_test.h"

namespace {

// A page that keeps the script errors it reports (uncaught exceptions, failed script loads).
class ProbePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override {
        if (level == ErrorMessageLevel) errors << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    }
};

// The script's result, waiting at most 10 s for the engine's answer.
QVariant evaluate(QWebEnginePage &page, const QString &script) {
    bool done = false;
    QVariant result;
    page.runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return QStringLiteral("<no answer>");
    return result;
}

bool load(ProbePage &page, const QString &url) {
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(url));
    return finished.wait(30000) && finished.constFirst().constFirst().toBool();
}

// The document the app lives in: the share page's frame, or the page itself.
const QString kAppDocument = QStringLiteral(
    "(function () { const f = document.getElementById('myFrame'); return f ? f.contentDocument : document; })()");

// Presses the calculator's keys in order and reads its display.
QString calculate(QWebEnginePage &page, const QString &keys) {
    const QString script =
        QStringLiteral(
            "(function () { const d = %1; const buttons = Array.from(d.querySelectorAll('#keys button'));"
            " for (const k of '%2') { const b = buttons.find(x => x.textContent === k); if (!b) return 'no key ' + k; "
            "b.click(); }"
            " return d.getElementById('display').textContent; })()")
            .arg(kAppDocument, keys);
    return evaluate(page, script).toString();
}

// Answers the spell-name question and records the clipboard; credentials come from the chat.
struct ShareDevices : SpellNamePrompt, TextClipboard, UrlOpener, CredentialsRefresher {
    explicit ShareDevices(AiChatBloc *chat) : chat(chat) {}
    QCoro::Task<std::optional<QString>> askText(QString, QString, QString) override {
        co_return QStringLiteral("计算器");
    }
    void setText(const QString &text) override { clipboard << text; }
    void openUrl(const QString &url) override { opened << url; }
    QCoro::Task<> refresh(bool force) override { return chat->fetchAliOSSData(force); }
    AiChatBloc *chat;
    QStringList clipboard;
    QStringList opened;
};

}  // namespace

class TstGeneratedPagesBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exampleAppsLoad_data();
    void exampleAppsLoad();
    void generatedPageThroughItsShareLink();

private:
    QTemporaryDir _data;
    StackProcess _stack;
    std::unique_ptr<AppSession> _session;
    QString _userId;
};

void TstGeneratedPagesBrowser::initTestCase() {
    QVERIFY(_stack.start(_data.path()));
    _session = std::make_unique<AppSession>();
    QVERIFY(_session->start(_stack.deployment()));
    _userId = _session->registerAndLogIn(QStringLiteral("13800000301"));
    QVERIFY(!_userId.isEmpty());
}

void TstGeneratedPagesBrowser::exampleAppsLoad_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("appElement");  // present once the app's own script has run
    QTest::newRow("calculator") << QStringLiteral("计算器") << QStringLiteral("#keys button");
    QTest::newRow("clock") << QStringLiteral("时钟") << QStringLiteral("#clock");
    QTest::newRow("to-do") << QStringLiteral("待办清单") << QStringLiteral("#item");
}

void TstGeneratedPagesBrowser::exampleAppsLoad() {
    QFETCH(QString, title);
    QFETCH(QString, appElement);
    // The gallery's recommended list names the examples with their links.
    const Result<AutoCodeExampleModel> list = waitForRethrow(_session->repository->queryAutoCodeExample(_userId, true));
    QVERIFY(list.status);
    QString url;
    for (const AutoCodeExample &e : list.data->autoCodeExampleList)
        if (e.title == title) url = e.contentUrl;
    QVERIFY2(!url.isEmpty(), qPrintable(title));

    ProbePage page;
    QVERIFY2(load(page, url), qPrintable(url));
    QCOMPARE(page.title(), title);
    QVERIFY(evaluate(page, QStringLiteral("document.querySelectorAll('%1').length").arg(appElement)).toInt() > 0);
    if (title == QStringLiteral("计算器")) QCOMPARE(calculate(page, QStringLiteral("12+30=")), QStringLiteral("42"));
    if (title == QStringLiteral("时钟")) {
        // The clock's script has put the time in place of its placeholder.
        const auto clock = [&] {
            return evaluate(page, QStringLiteral("document.getElementById('clock').textContent")).toString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(clock().contains(QLatin1Char(':')) && !clock().startsWith(QLatin1String("--")), 5000);
    }
    QVERIFY2(page.errors.isEmpty(), qPrintable(page.errors.join('\n')));
}

void TstGeneratedPagesBrowser::generatedPageThroughItsShareLink() {
    // Generated by the demo model with the product's own prompts.
    const Result<QString> key = waitForRethrow(_session->repository->requestKey(false));
    QVERIFY(key.status && key.data);
    const ChatContext generation{ChatEntry::system(AutoCodeContext::defaultGeneratePrompt()),
                                 ChatEntry::user(AutoCodeContext::requirementPrompt(QStringLiteral("做一个计算器")))};
    OpenAiRepository openAi(installedServices());
    const OpenAiAnswer answer = waitForRethrow(
        openAi.chatStream(
            OpenAiConfig{}, [](int, bool) -> std::optional<bool> { return true; }, [](const ChatProgress &) {},
            generation, remoteConfig().proxyUrlList.first(), *key.data, false, false, false),
        std::chrono::seconds(30));
    QTemporaryDir support;
    AutoCodeShare spells(installedServices(), support.path());

    // Shared as the chat item's "分享" does it: upload, share page, share text, registration.
    ShareDevices devices(_session->chat.get());
    waitForRethrow(_session->chat->fetchAliOSSData(true));
    const auto held = _session->chat->state().aliyunOSSModel;
    QVERIFY(held);
    const std::optional<OssCredentials> credentials = *held;
    AutoCodeShareAdapters adapters{
        .namePrompt = &devices, .clipboard = &devices, .urlOpener = &devices, .credentials = &devices};
    AppWriterRepository *repository = _session->repository.get();
    const QString content = answer.showResult;
    SpellDoneAction done = [repository, content](QString name, QString link) {
        return AutoCodeShare::registerSpell(repository, content, {}, false, std::move(name), std::move(link));
    };
    const auto shared =
        waitForRethrow(spells.shareOrSave(content, credentials, true, adapters, done), std::chrono::seconds(30));
    QVERIFY2(shared, qPrintable(content.left(200)));
    const QString shareLink = shared->second;
    QVERIFY(shareLink.endsWith(QLatin1String("/ZoroDazoreEnterShare.html")));
    QCOMPARE(devices.clipboard.size(), 1);
    QVERIFY(devices.clipboard.first().endsWith(shareLink));

    // The share page: its title is the spell's name, its frame holds the app, which adds up.
    ProbePage page;
    QVERIFY2(load(page, shareLink), qPrintable(shareLink));
    QCOMPARE(page.title(), QStringLiteral("计算器"));
    QCOMPARE(evaluate(page, kAppDocument + QStringLiteral(".title")).toString(), QStringLiteral("计算器"));
    QCOMPARE(evaluate(page, kAppDocument + QStringLiteral(".querySelectorAll('#keys button').length")).toInt(), 17);
    QCOMPARE(calculate(page, QStringLiteral("7*6=")), QStringLiteral("42"));
    QVERIFY2(page.errors.isEmpty(), qPrintable(page.errors.join('\n')));

    // And it is the newest of the user's own spells.
    const Result<AutoCodeExampleModel> own = waitForRethrow(_session->repository->queryAutoCodeExample(_userId, false));
    QVERIFY(own.status && !own.data->autoCodeExampleList.isEmpty());
    QCOMPARE(own.data->autoCodeExampleList.first().contentUrl, shareLink);
}

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TstGeneratedPagesBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_generated_pages_browser.moc"
