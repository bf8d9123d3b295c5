// The model settings form and the key panel's rules, the settings page's logic without its widgets.
#include <QSignalSpy>
#include <QTest>

#include "ai_chat/view_model/key_setting_model.h"
#include "ai_chat/view_model/open_ai_setting_form.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"
#include "support/compatible_server.h"
#include "utils/endpoint_address.h"

namespace {

// Passes only the exact header "Bearer sk-good"; a wrong or absent key gets the 401. The key typed
// into the panel therefore decides the outcome, and one handler serves the refused and the
// accepted steps alike.
FakeResponse keyTestAnswer(const RecordedRequest &request) {
    if (request.header("Authorization") != "Bearer sk-good")
        return FakeResponse::json(401, QJsonObject{{"error", QJsonObject{{"message", "Incorrect API key"}}}});
    return FakeResponse::json(200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"text", "\n"}}}},
                                               {"usage", QJsonObject{{"total_tokens", 3}}}});
}

}  // namespace

// The form tests work on plain values and need no fixture. The panel tests each build their own
// ChatFixture, so stored keys, toasts and recorded requests do not carry over from one to the
// other.
class TestChatSettings : public QObject {
    Q_OBJECT
private slots:
    void formChecksFieldsInOrder_data() {
        QTest::addColumn<QStringList>("fields");  // temperature, MaxToken, large charge, context
        QTest::addColumn<QString>("error");
        const QString t = QStringLiteral("Temperature 请输入 0.0 ~ 1.0 之间的小数!");
        const QString m = QStringLiteral("MaxToken 请输入 1.0 ~ 12000.0 之间的整数!");
        const QString c = QStringLiteral("屿值大额扣费提示数量 请输入 5000.0 ~ 5000000.0 之间的整数!");
        const QString x = QStringLiteral("上下文联想消息条数 请输入 0.0 ~ 99999.0 之间的整数!");
        // Together with the next row this touches all eight limits: here the upper ones of
        // temperature and MaxToken and the lower ones of charge and context, there the opposite
        // ends.
        QTest::newRow("bounds inclusive") << QStringList{"1", "12000", "5000", "0"} << QString();
        QTest::newRow("other bounds") << QStringList{"0", "1", "5000000", "99999"} << QString();
        // In the rows with one bad field the other three are valid, so the expected message can
        // only come from the field under test.
        QTest::newRow("temperature above 1") << QStringList{"1.01", "2048", "100000", "40"} << t;
        QTest::newRow("temperature below 0") << QStringList{"-0.1", "2048", "100000", "40"} << t;
        QTest::newRow("temperature not a number") << QStringList{"abc", "2048", "100000", "40"} << t;
        QTest::newRow("max tokens 0") << QStringList{"0.7", "0", "100000", "40"} << m;
        QTest::newRow("max tokens 12001") << QStringList{"0.7", "12001", "100000", "40"} << m;
        // 10.5 lies within 1 to 12000, so it is the whole-number rule that refuses it, not the
        // range.
        QTest::newRow("decimal in integer field") << QStringList{"0.7", "10.5", "100000", "40"} << m;
        QTest::newRow("large charge too small") << QStringList{"0.7", "2048", "4999", "40"} << c;
        QTest::newRow("context too large") << QStringList{"0.7", "2048", "100000", "100000"} << x;
        // An empty field must not be read as 0, which would be a valid context size.
        QTest::newRow("context empty") << QStringList{"0.7", "2048", "100000", ""} << x;
        // MaxToken 0 and context -1 are both out of range; only the message of the earlier field
        // is expected, so the order of the checks is part of the contract.
        QTest::newRow("first of two bad fields") << QStringList{"0.7", "0", "100000", "-1"} << m;
    }
    void formChecksFieldsInOrder() {
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        // Filled by position: temperature, maxTokens, maxLumoCoinHintSize, contextSize. Reordering
        // the form's members would silently shift the rows' values.
        const OpenAiSettingForm form{fields[0], fields[1], fields[2], fields[3]};
        const OpenAiSettingForm::Checked checked = form.check();
        QCOMPARE(checked.error, error);
        // The parsed numbers are compared only for accepted rows; after an error this test
        // promises nothing about them.
        if (error.isEmpty()) {
            QCOMPARE(checked.temperature, fields[0].toDouble());
            QCOMPARE(checked.maxTokens, fields[1].toInt());
            QCOMPARE(checked.maxLumoCoinHintSize, fields[2].toInt());
            QCOMPARE(checked.contextSize, fields[3].toInt());
        }
    }

    void formShowsSettingsInForce() {
        OpenAiConfig config;
        // A whole number is chosen on purpose: it has to appear as "1.0" with its decimal, not as
        // "1". The other three expected texts are the defaults of OpenAiConfig and change with
        // them.
        config.temperature = 1.0;
        const OpenAiSettingForm form = OpenAiSettingForm::fromConfig(config);
        QCOMPARE(form.temperature, QStringLiteral("1.0"));
        QCOMPARE(form.maxTokens, QStringLiteral("2048"));
        QCOMPARE(form.maxLumoCoinHintSize, QStringLiteral("100000"));
        QCOMPARE(form.contextSize, QStringLiteral("40"));
        // What the form shows must pass its own check, or confirming untouched settings would
        // fail.
        QVERIFY(form.check().error.isEmpty());
    }

    // Confirm with an empty field, a refused key, then the right key pressed twice.
    void keyPanelOutcomes() {
        ChatFixture f;
        QVERIFY(f.start());
        f.openAi.handle("POST", QStringLiteral("/v1/completions"), keyTestAnswer);
        UserBloc user(f.services(), f.repository.get());
        waitForRethrow(user.init(VisitorState{}));
        KeySettingModel panel(f.services(), &user, f.bloc.get());
        QSignalSpy keySet(&panel, &KeySettingModel::keySet);

        // An empty key is refused before anything is sent, hence the request count of 0 below.
        QVERIFY(!panel.confirm(QString()));
        QCOMPARE(f.toasts->texts(), QStringList{QStringLiteral("API key 不可为空!")});
        QCOMPARE(f.openAi.requestsTo(QStringLiteral("/v1/completions")).size(), 0);

        // The return value true means that the check was started, not that the key is good. The
        // status is already "checking" on return; the verdict arrives while QTRY_COMPARE runs the
        // event loop.
        QVERIFY(panel.confirm(QStringLiteral("sk-wrong")));
        QCOMPARE(common(user.state()).aiKeyState.status, KeyStatus::checking);
        QTRY_COMPARE_WITH_TIMEOUT(common(user.state()).aiKeyState.status, KeyStatus::error, 5000);
        QCOMPARE(keySet.size(), 0);
        QVERIFY(!f.toasts->texts().contains(QStringLiteral("API 密钥设置成功!")));

        // Counted after the refused key, so the one extra message expected below belongs to the
        // accepted key alone.
        const int messagesBefore = int(f.live().size());
        QVERIFY(panel.confirm(QStringLiteral("sk-good")));
        QVERIFY(!panel.confirm(QStringLiteral("sk-good")));  // the running test is not started again
        QTRY_COMPARE_WITH_TIMEOUT(common(user.state()).aiKeyState.status, KeyStatus::success, 5000);
        // One request for sk-wrong and one for sk-good; a third would mean that the second press
        // started its own check.
        QCOMPARE(f.openAi.requestsTo(QStringLiteral("/v1/completions")).size(), 2);
        QCOMPARE(keySet.size(), 1);
        QCOMPARE(f.toasts->texts().count(QStringLiteral("API 密钥设置成功!")), 1);
        // The chat tells that the key is active.
        QCOMPARE(int(f.live().size()), messagesBefore + 1);
        QCOMPARE(f.last().type, 2);
    }

    // With one's own service: bad input is refused at once and keeps nothing; a refused check
    // shows the service's words and keeps nothing; a passing one keeps address and model and never
    // asks the proxy; confirming without an address later drops them.
    void keyPanelWithOwnService() {
        ChatFixture f;
        QVERIFY(f.start());
        f.openAi.handle("POST", QStringLiteral("/v1/completions"), keyTestAnswer);
        // A second server beside the fixture's proxy, so the requests of each can be counted
        // separately.
        CompatibleServer own(QStringLiteral("/v1"), QStringLiteral("sk-good"), {QStringLiteral("glm-4.5")});
        QVERIFY(own.start());
        UserBloc user(f.services(), f.repository.get());
        waitForRethrow(user.init(VisitorState{}));
        KeySettingModel panel(f.services(), &user, f.bloc.get());

        QVERIFY(!panel.confirm(QStringLiteral("sk-good"), QStringLiteral("api.example.com"), QStringLiteral("m")));
        QCOMPARE(f.toasts->texts().last(), EndpointAddress::kNotHttpText);
        QVERIFY(!panel.confirm(QStringLiteral("sk-good"), own.baseUrl(), QString()));
        QCOMPARE(f.toasts->texts().last(), QStringLiteral("请先选择模型"));
        // Both refusals above came from the input alone; nothing reached the service.
        QVERIFY(own.server().requests().isEmpty());

        QVERIFY(panel.confirm(QStringLiteral("sk-bad"), own.baseUrl(), QStringLiteral("glm-4.5")));
        QTRY_COMPARE_WITH_TIMEOUT(common(user.state()).aiKeyState.status, KeyStatus::error, 5000);
        // The proxy's handler would say "Incorrect API key", so this text shows that the words
        // come from the user's own service.
        QVERIFY2(common(user.state()).aiKeyState.value.contains(QStringLiteral("Authentication Fails")),
                 qPrintable(common(user.state()).aiKeyState.value));
        QVERIFY(f.prefs->privateBaseUrl().isEmpty());

        QVERIFY(panel.confirm(QStringLiteral("sk-good"), own.baseUrl(), QStringLiteral("glm-4.5")));
        QTRY_COMPARE_WITH_TIMEOUT(common(user.state()).aiKeyState.status, KeyStatus::success, 5000);
        QCOMPARE(f.prefs->privateBaseUrl(), own.baseUrl());
        QCOMPARE(f.prefs->privateModel(), QStringLiteral("glm-4.5"));
        // The proxy would have accepted sk-good as well, so a success alone proves little; the
        // count of 0 shows who was asked.
        QCOMPARE(f.openAi.requestsTo(QStringLiteral("/v1/completions")).size(), 0);

        QVERIFY(panel.confirm(QStringLiteral("sk-good")));
        // The status was "success" before this press too. The wait is meaningful because confirm
        // sets "checking" before it returns.
        QTRY_COMPARE_WITH_TIMEOUT(common(user.state()).aiKeyState.status, KeyStatus::success, 5000);
        // Polled, because the address may be dropped a little after the status turns to success.
        // The model is then read at once, so it must be gone by the time the address is.
        QTRY_VERIFY(f.prefs->privateBaseUrl().isEmpty());
        QVERIFY(f.prefs->privateModel().isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The include after it is required because a
// class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestChatSettings)
#include "tst_chat_settings.moc"
