// The user's own service before it is used: its model list, the one-request check of key, address
// and model, and what each kind of trouble tells the user; a refused check keeps the preferences.
#include <QLoggingCategory>
#include <QTest>

#include "ai_chat/repository/endpoint/endpoint_check.h"
#include "ai_chat/repository/endpoint/endpoint_key_verifier.h"
#include "ai_chat/repository/endpoint/endpoint_presets.h"
#include "ai_chat/repository/endpoint/endpoint_reply.h"
#include "ai_chat/repository/endpoint/model_catalog.h"
#include "app/platform/preferences.h"
#include "support/compatible_server.h"
#include "support/coro_test.h"
#include "support/test_services.h"
#include "utils/endpoint_address.h"

namespace {

// Tests how a user-supplied, OpenAI-style service is accepted: the typed address is normalised,
// the models are listed, and one small chat request proves key, address and model together. A
// local fake server plays the service, records the requests it gets, and can be told to answer
// with something else. The last test goes through the verifier, which is aimed at an address and
// model first and then given the key, and shows that the preferences change only after a passing
// check.
const QString kKey = QStringLiteral("sk-own");

// Travels through the data table as an int, which needs no meta-type registration, and is cast
// back in the test.
enum class Trouble { None, NotHttp, Unreachable, Html, NotJson, WrongKey, UnknownModel };

// A closed port on loopback: a server started and stopped at once.
QString unreachableAddress() {
    FakeHttpServer closed;
    if (!closed.start()) return {};
    // Taken while the server is still running, since the address belongs to the port it is
    // listening on. An empty result means that the server could not start.
    const QString url = closed.baseUrl().toString();
    closed.stop();
    return url + QStringLiteral("/v1");
}

}  // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row.
class TstEndpointCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.debug=false")); }
    void addressesAreNormalisedOnce_data();
    void addressesAreNormalisedOnce();
    void presetsAreUsableAddresses();
    void modelListAndCheckPass();
    void troubleIsToldApart_data();
    void troubleIsToldApart();
    void onlyAPassingCheckKeepsTheService();
};

// An empty root marks an address that must be refused. The accepted rows show the rules: outer
// spaces and a trailing slash go, a missing version becomes /v1, an existing /v4 stays, and the
// request path is cut off.
void TstEndpointCheck::addressesAreNormalisedOnce_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("root");
    QTest::newRow("bare host") << " https://api.deepseek.com "
                               << "https://api.deepseek.com/v1";
    QTest::newRow("with /v1/") << "https://api.deepseek.com/v1/"
                               << "https://api.deepseek.com/v1";
    QTest::newRow("version 4 kept") << "https://open.bigmodel.cn/api/paas/v4"
                                    << "https://open.bigmodel.cn/api/paas/v4";
    QTest::newRow("full request address") << "http://127.0.0.1:11434/v1/chat/completions"
                                          << "http://127.0.0.1:11434/v1";
    QTest::newRow("upper-case scheme") << "HTTP://localhost:8000"
                                       << "http://localhost:8000/v1";
    QTest::newRow("ftp") << "ftp://example.com"
                         << "";
    QTest::newRow("no scheme") << "api.deepseek.com"
                               << "";
    QTest::newRow("query") << "https://x.example/v1?key=1"
                           << "";
}

void TstEndpointCheck::addressesAreNormalisedOnce() {
    QFETCH(QString, typed);
    QFETCH(QString, root);
    QCOMPARE(EndpointAddress::normalise(typed), root);
    QCOMPARE(EndpointAddress::problem(typed).isEmpty(), !root.isEmpty());
    // Normalising the root again changes nothing.
    if (!root.isEmpty()) QCOMPARE(EndpointAddress::normalise(root), root);
    MemoryPreferences prefs;
    // Stored first, so that a refused address can be seen to leave the earlier one in place.
    QVERIFY(prefs.setPrivateBaseUrl(QStringLiteral("https://kept.example/v1")));
    QCOMPARE(prefs.setPrivateBaseUrl(typed), !root.isEmpty());
    QCOMPARE(prefs.privateBaseUrl(), root.isEmpty() ? QStringLiteral("https://kept.example/v1") : root);
}

void TstEndpointCheck::presetsAreUsableAddresses() {
    QVERIFY(EndpointPresets::all().size() >= 6);
    for (const EndpointPreset &p : EndpointPresets::all()) {
        QVERIFY2(EndpointAddress::problem(p.baseUrl).isEmpty(), qPrintable(p.baseUrl));
        // Compares pointers, not contents: find() must return the very entry that all() exposes,
        // so both have to work on the same stored list. The added slash shows that the lookup
        // tolerates a differently typed address.
        QCOMPARE(EndpointPresets::find(p.baseUrl + QStringLiteral("/")), &p);
    }
    QVERIFY(EndpointPresets::find(QStringLiteral("http://127.0.0.1:11434")));  // Ollama typed without /v1
}

void TstEndpointCheck::modelListAndCheckPass() {
    // The first model is listed twice on purpose; the result must hold it once, with the order of
    // first appearance kept. The path differs from plain /v1, so a version ending deeper in the
    // path is covered too.
    CompatibleServer own(QStringLiteral("/compatible-mode/v1"), kKey,
                         {QStringLiteral("qwq-plus"), QStringLiteral("qwen-max"), QStringLiteral("qwq-plus")});
    QVERIFY(own.start());
    const ModelList list = waitForRethrow(ModelCatalog::fetch(own.baseUrl(), kKey));
    QVERIFY2(list.ok(), qPrintable(list.error));
    QCOMPARE(list.models, QStringList({QStringLiteral("qwq-plus"), QStringLiteral("qwen-max")}));
    // The key travels as a bearer token in the request for the list.
    QCOMPARE(own.modelRequests().first().header("Authorization"), QByteArray("Bearer sk-own"));

    const EndpointCheckResult check =
        waitForRethrow(EndpointCheck::run(own.baseUrl(), kKey, QStringLiteral("qwen-max")));
    QVERIFY2(check.ok, qPrintable(check.error));
    const QJsonObject body = own.chatRequests().first().json();
    QCOMPARE(body.value("model").toString(), QStringLiteral("qwen-max"));
    // A single token of output is enough to prove that the model answers. A missing field would
    // read as 0 and fail.
    QCOMPARE(body.value("max_tokens").toInt(), 1);
    // The default of true makes a missing field fail, so the request has to say "stream": false
    // explicitly.
    QCOMPARE(body.value("stream").toBool(true), false);
}

// An empty listSays means that the list is not fetched for that row: a model name plays no part in
// listing, so only the check can find it unknown. With a wrong key the check must also pass on the
// service's own words.
void TstEndpointCheck::troubleIsToldApart_data() {
    QTest::addColumn<int>("trouble");
    QTest::addColumn<QString>("listSays");   // a part of the model list's error
    QTest::addColumn<QString>("checkSays");  // a part of the check's error
    QTest::newRow("not http") << int(Trouble::NotHttp) << EndpointAddress::kNotHttpText
                              << EndpointAddress::kNotHttpText;
    QTest::newRow("unreachable") << int(Trouble::Unreachable) << "无法连接到接口地址"
                                 << "无法连接到接口地址";
    QTest::newRow("html page") << int(Trouble::Html) << EndpointReply::kHtmlText << EndpointReply::kHtmlText;
    QTest::newRow("not json") << int(Trouble::NotJson) << EndpointReply::kNotJsonText << EndpointReply::kNotJsonText;
    QTest::newRow("wrong key") << int(Trouble::WrongKey) << "密钥被服务拒绝"
                               << "Authentication Fails";
    QTest::newRow("unknown model") << int(Trouble::UnknownModel) << ""
                                   << "服务不提供模型「gone-model」";
}

void TstEndpointCheck::troubleIsToldApart() {
    QFETCH(int, trouble);
    QFETCH(QString, listSays);
    QFETCH(QString, checkSays);
    CompatibleServer own(QStringLiteral("/v1"), kKey, {QStringLiteral("deepseek-chat")});
    QVERIFY(own.start());
    // Address, key and model start out as a working set, and each trouble spoils one of them or
    // the server's reply, so the error can have only that cause.
    QString address = own.baseUrl();
    QString key = kKey;
    QString model = QStringLiteral("deepseek-chat");
    switch (Trouble(trouble)) {
        case Trouble::NotHttp:
            // authority() keeps the host and port, which leaves the scheme as the only thing
            // wrong.
            address = QStringLiteral("ftp://") + own.server().baseUrl().authority();
            break;
        case Trouble::Unreachable:
            address = unreachableAddress();
            break;
        case Trouble::Html:
            // The status is 200, so the trouble has to be recognised from the reply itself and not
            // from an HTTP error. The same goes for the plain "ok" below.
            own.replaceWith(FakeResponse::text(200, "<!DOCTYPE html><html><body>控制台</body></html>", "text/html"));
            break;
        case Trouble::NotJson:
            own.replaceWith(FakeResponse::text(200, "ok"));
            break;
        case Trouble::WrongKey:
            key = QStringLiteral("sk-wrong");
            break;
        case Trouble::UnknownModel:
            model = QStringLiteral("gone-model");
            break;
        case Trouble::None:
            break;
    }
    if (!listSays.isEmpty()) {
        const ModelList list = waitForRethrow(ModelCatalog::fetch(address, key));
        QVERIFY(!list.ok());
        QVERIFY2(list.error.contains(listSays), qPrintable(list.error));
    }
    const EndpointCheckResult check = waitForRethrow(EndpointCheck::run(address, key, model));
    QVERIFY(!check.ok);
    QVERIFY2(check.error.contains(checkSays), qPrintable(check.error));
    // The row has already matched the service's own message; this adds that the Chinese
    // explanation stands in the same error.
    if (Trouble(trouble) == Trouble::WrongKey) QVERIFY(check.error.contains(QStringLiteral("密钥被服务拒绝")));
    if (Trouble(trouble) == Trouble::UnknownModel) QVERIFY(check.error.contains(QStringLiteral("does not exist")));
}

// Runs a refused check and then a passing one on the same verifier, which also shows that a
// refusal does not block a later attempt.
void TstEndpointCheck::onlyAPassingCheckKeepsTheService() {
    TestServices test;
    CompatibleServer own(QStringLiteral("/v1"), kKey, {QStringLiteral("deepseek-chat")});
    QVERIFY(own.start());
    Preferences &prefs = *test.preferences;
    // Typed without a version but stored with /v1, which is the form expected after the refusal.
    QVERIFY(prefs.setPrivateBaseUrl(QStringLiteral("https://before.example")));
    QVERIFY(prefs.setPrivateModel(QStringLiteral("before-model")));
    EndpointKeyVerifier verifier(test.services(), nullptr);

    // Sets the address and model that the following setToken() checks, so it must be called first.
    // The server offers only deepseek-chat, hence the refusal.
    verifier.aim(own.server().baseUrl().toString(), QStringLiteral("missing-model"));
    KeyCheck refused = waitForRethrow(verifier.setToken(kKey));
    QVERIFY(!refused.valid);
    QVERIFY(refused.refusal.contains(QStringLiteral("missing-model")));
    QCOMPARE(prefs.privateBaseUrl(), QStringLiteral("https://before.example/v1"));
    QCOMPARE(prefs.privateModel(), QStringLiteral("before-model"));

    verifier.aim(own.server().baseUrl().toString(), QStringLiteral("deepseek-chat"));
    const KeyCheck passed = waitForRethrow(verifier.setToken(kKey));
    QVERIFY2(passed.valid, qPrintable(passed.refusal));
    // Address and model are both replaced once the check passes, the address in its normalised
    // form.
    QCOMPARE(prefs.privateBaseUrl(), own.server().baseUrl().toString() + QStringLiteral("/v1"));
    QCOMPARE(prefs.privateModel(), QStringLiteral("deepseek-chat"));
}

// Needs an event loop for the network but no display, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstEndpointCheck)
#include "tst_endpoint_check.moc"
