/*
 * Tests the system messages from storage to lookup: a built-in or stored JSON list becomes the
 * list in force, and lookups narrow it by platform, app version and type, then draw an entry at
 * random or by key. The lookups take no list argument, so they depend on shared state, and each
 * test that does a lookup first builds its own fixture. Tests of the shipped texts load the
 * built-in list through Loaded; tests of the selection rules use fillSystemMessage with a few
 * entries whose outcome can be worked out by hand.
 */
#include "app/system_message/system_message.h"
#include "app_globals_fixture.h"
#include "support/coro_test.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Keeps list order and duplicates, so a test can ask whether one entry got through the filter
// without spelling out its other fields.
QStringList questions(const QList<SystemMessage> &list) {
    QStringList out;
    for (const auto &m : list) out << m.question;
    return out;
}

// The fixed fields leave the entry open under the default fixture, so only type and question
// decide whether a lookup finds it. drawsCoverEveryMatch and copywritingTemplates rely on that.
SystemMessage msg(const char *type, const char *question, const char *answer) {
    return SystemMessage{QString::fromUtf8(question), QString::fromUtf8(answer), QStringLiteral("0"),
                         QStringLiteral("0"),         QString::fromUtf8(type),   QStringLiteral("all")};
}

// Globals for os and version with the built-in list loaded as a configuration load does.
struct Loaded : AppGlobalsFixture {
    // The base is built first, so prefs and services exist when the load starts. Waiting here
    // means the list is in force before the test body runs, and a failed load throws from the
    // constructor instead of showing up later as a missing entry.
    Loaded(const QString &os, const QString &version) : AppGlobalsFixture(os, version) {
        waitForRethrow(initLocalSystemMessage(prefs.get(), &services.deployment));
    }
};

}  // namespace

class tst_SystemMessage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so testDeployment() has been called
    // before a test compares against its values.
    void initTestCase() { testDeployment(); }

    void builtInList() {
        const auto list = builtInSystemMessages(testDeployment());
        // The size and the 0-based positions below pin the order of the built-in list; 53 is its
        // last entry. Adding, removing or moving an entry means updating these numbers.
        QCOMPARE(list.size(), 54);
        // The leading space is part of the value. The "' 0' minimum applies" row further down
        // checks that such a minimum still lets a low version through.
        QCOMPARE(list.at(0).minAppVersionString, QStringLiteral(" 0"));
        QCOMPARE(list.at(4).question, QStringLiteral("版本太低！"));
        // The website comes from the deployment passed in, so the answer is compared with that
        // value and not with a fixed text.
        QVERIFY(list.at(4).answer.contains(testDeployment().officialWebsite));
        QCOMPARE(list.at(32).type, QStringLiteral("hi_end"));
        QCOMPARE(list.at(53).answer, QStringLiteral("GPT4 暂时不可用，请等待服务器修复！"));
        QCOMPARE(list.at(42).answer, list.at(51).answer);
        int prompts = 0;
        for (const auto &m : list) {
            // An exact comparison: a combined type joined with a bar would be skipped here and not
            // counted.
            if (m.type != QLatin1String("prompt")) continue;
            ++prompts;
            QVERIFY2(m.answer.startsWith(QStringLiteral("我想让你")) || m.answer.startsWith(QStringLiteral("我要你")),
                     qPrintable(m.question));
        }
        // Without the count, a list that had lost its prompts would pass, because the loop would
        // have nothing to check.
        QCOMPARE(prompts, 13);
        // The JSON text and the list must describe the same entries, down to details such as the
        // space in " 0".
        QCOMPARE(SystemMessage::listFromJsonText(builtInSystemMessageJson(testDeployment())), list);
    }

    void startsWithOneEmptyEntry() {
        AppGlobalsFixture f;
        // No list has been loaded here, yet a hint is found: an entry of type "all" answers a
        // request for hints.
        const auto hint = randomOneHint(*f.platform, f.random());
        QVERIFY(hint);
        QCOMPARE(hint->type, QStringLiteral("all"));
        QCOMPARE(hint->question, QString());
        // a keyed lookup needs the key in the question: the empty entry never answers it
        QCOMPARE(randomOneCopywritingMessage(*f.platform, f.random(), QStringLiteral("kClearHintCKey"),
                                             QStringLiteral("默认")),
                 QStringLiteral("默认"));
    }

    void initLocalStoresVersionAndList() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        // The preferences hold no version yet, so this first load stores version 13 and puts the
        // built-in list in force.
        initLocalSystemMessageNow(sp, f.services.deployment);
        QCOMPARE(sp.getInt(QStringLiteral("systemMessageVersionKey")), 13);
        QCOMPARE(systemMessageList().size(), 54);

        // a newer stored list (from the backend) is read, not overwritten
        const QList<SystemMessage> remote{msg("hint", "remote", "远程提示")};
        // Only the list text is replaced; the stored version stays 13. The next load therefore
        // finds nothing outdated and takes the stored list.
        sp.setString(QStringLiteral("systemMessageKey"),
                     QString::fromUtf8(QJsonDocument(SystemMessage::listToJson(remote)).toJson()));
        initLocalSystemMessageNow(sp, f.services.deployment);
        QCOMPARE(systemMessageList(), remote);

        // a malformed stored list leaves the list in force and ends the load
        sp.setString(QStringLiteral("systemMessageKey"), QStringLiteral("[{\"question\": \"q\", \"answer\": \"a\"}]"));
        // The stored entry is valid JSON but has only two of the fields. The asynchronous form is
        // used here, so waitForRethrow has to carry the exception out; the text that is not JSON
        // is tried with the direct form below.
        QVERIFY_THROWS_EXCEPTION(SystemMessageFormatError,
                                 waitForRethrow(initLocalSystemMessage(&sp, &f.services.deployment)));
        QCOMPARE(systemMessageList(), remote);
        sp.setString(QStringLiteral("systemMessageKey"), QStringLiteral("not json"));
        QVERIFY_THROWS_EXCEPTION(SystemMessageFormatError, initLocalSystemMessageNow(sp, f.services.deployment));
        QCOMPARE(systemMessageList(), remote);

        // an older stored version brings the built-in list back
        sp.setInt(QStringLiteral("systemMessageVersionKey"), 12);
        // The stored text is still "not json" at this point. The load succeeds because version 12
        // is below 13, so the built-in list is used and the bad text does not matter.
        initLocalSystemMessageNow(sp, f.services.deployment);
        QCOMPARE(systemMessageList(), builtInSystemMessages(testDeployment()));

        // Puts a list in force directly, without going through the preferences; it replaces the
        // previous list and does not add to it.
        fillSystemMessage(remote);
        QCOMPARE(systemMessageList(), remote);
    }

    // Each row asks for one type on one platform and version, and says whether a given question
    // must be among the matches. Limits are tested in pairs on both sides of the edge, so a
    // changed comparison breaks exactly one row of the pair.
    void platformAndVersionWindows_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("found");
        const QString win = QStringLiteral("Windows输入问题的时候如何换行？");
        const QString low = QStringLiteral("版本太低！");
        const QString vip = QStringLiteral("kLumoVipCKey");
        const QString spent = QStringLiteral("屿值用光了怎么办？");
        QTest::newRow("windows hint on windows") << "windows"
                                                 << "1.9.0"
                                                 << "hint" << win << true;
        QTest::newRow("windows hint never on macOS") << "macos"
                                                     << "1.9.0"
                                                     << "hint" << win << false;
        // Together with the next row this fixes the upper limit: 1.8.3 still gets the warning,
        // 1.8.4 no longer does.
        QTest::newRow("too-old head at 1.8.3") << "linux"
                                               << "1.8.3"
                                               << "message_head" << low << true;
        QTest::newRow("no too-old head at 1.8.4") << "linux"
                                                  << "1.8.4"
                                                  << "message_head" << low << false;
        // The minimum is exclusive: an entry with minimum 1.8.8 is hidden at 1.8.8 and first
        // appears at 1.8.9.
        QTest::newRow("min 1.8.8 excluded at 1.8.8") << "linux"
                                                     << "1.8.8"
                                                     << "copywriting" << vip << false;
        QTest::newRow("min 1.8.8 included at 1.8.9") << "linux"
                                                     << "1.8.9"
                                                     << "copywriting" << vip << true;
        QTest::newRow("' 0' minimum applies") << "android"
                                              << "1.0.0"
                                              << "question" << spent << true;
        QTest::newRow("' 0' entry not on linux") << "linux"
                                                 << "1.9.0"
                                                 << "question" << spent << false;
        // A type may join several names with a bar, and a request matches if it equals one of
        // them; this row and the next try both orders.
        QTest::newRow("hint matches hint|question") << "linux"
                                                    << "1.9.0"
                                                    << "hint"
                                                    << "什么是上下文？" << true;
        QTest::newRow("hint matches question|hint") << "linux"
                                                    << "1.9.0"
                                                    << "hint"
                                                    << "如何让小屿更聪明？" << true;
        // The question contains the word "hint" but the type does not, so this row would fail if
        // matching looked at the question text. The next row finds the same entry under its own
        // type.
        QTest::newRow("hint does not match hi_end") << "linux"
                                                    << "1.9.0"
                                                    << "hint"
                                                    << "hint end" << false;
        QTest::newRow("hi_end by its own type") << "linux"
                                                << "1.9.0"
                                                << "hi_end"
                                                << "hint end" << true;
        QTest::newRow("question excludes plain hint") << "android"
                                                      << "1.9.0"
                                                      << "question"
                                                      << "华为手机无法升级App怎么办？" << false;
    }
    void platformAndVersionWindows() {
        QFETCH(QString, os);
        QFETCH(QString, version);
        QFETCH(QString, type);
        QFETCH(QString, question);
        QFETCH(bool, found);
        Loaded f(os, version);
        // contains() gives a bool, so one comparison covers the rows that expect the entry and
        // those that expect it to be absent.
        QCOMPARE(questions(getValidSystemMessage(*f.platform, type)).contains(question), found);
        // the drawn hint is one of the matches: over many draws the excluded one never appears
        if (type == QLatin1String("hint") && !found) {
            // One draw could miss a wrongly admitted entry by luck. If it were one of 20 equally
            // likely matches, 200 draws would all miss it with a chance of (19/20)^200, about
            // 0.004 percent.
            for (int i = 0; i < 200; ++i) QVERIFY(randomOneHint(*f.platform, f.random())->question != question);
        }
    }

    void contentEmptyPerPlatform_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("text");
        QTest::newRow("ios") << "ios"
                             << "GPT4 暂时不可用，请等待服务器修复！";
        QTest::newRow("android") << "android"
                                 << "由于系统升级，如果无法使用 GPT4，请将 APP 升级到最新版本，其他问题，请重启 APP。";
        // No entry for this key applies on linux, so the lookup falls back to the text the caller
        // passed.
        QTest::newRow("linux: caller's default") << "linux"
                                                 << "默认";
    }
    void contentEmptyPerPlatform() {
        QFETCH(QString, os);
        QFETCH(QString, text);
        Loaded f(os, QStringLiteral("1.9.0"));
        QCOMPARE(randomOneCopywritingMessage(*f.platform, f.random(), QStringLiteral("::::||content_empty::::||"),
                                             QStringLiteral("默认")),
                 text);
    }

    void keyedLookups() {
        Loaded f(QStringLiteral("linux"), QStringLiteral("1.9.1"));
        // The default "x" differs from the expected model name, so a pass proves that the entry
        // was found and the fallback was not used.
        QCOMPARE(getModelName(*f.platform, f.random(), QStringLiteral("kGPT35TurboModelKey"), QStringLiteral("x")),
                 testDeployment().chatModel);
        QCOMPARE(getModelName(*f.platform, f.random(), QStringLiteral("kGPT35TurboBigModelKey"), QStringLiteral("x")),
                 testDeployment().chatBigModel);
        QCOMPARE(randomOneErrorMessage(*f.platform, f.random(), QStringLiteral("::::||connect_timeout::::||"),
                                       QStringLiteral("d")),
                 QStringLiteral("请求超时, 请更换网络或者稍后重试。"));
        QCOMPARE(
            randomOneErrorMessage(*f.platform, f.random(), QStringLiteral("::::||unknown::::||"), QStringLiteral("d")),
            QStringLiteral("d"));
        // the invalid-key texts name android, macOS, Windows and iOS only
        QCOMPARE(randomOneErrorMessageNoDefault(*f.platform, f.random(), QStringLiteral("::::||invalid_api_key::::||")),
                 std::nullopt);
        // The platform changes without a reload, and the next lookup gives a different result.
        // Filtering thus happens at lookup time, and the list in force has to keep the entries of
        // other platforms.
        f.platform->setOs(QStringLiteral("ios"));
        QCOMPARE(randomOneErrorMessageNoDefault(*f.platform, f.random(), QStringLiteral("::::||invalid_api_key::::||"))
                     ->answer,
                 QStringLiteral("GPT4 暂时不可用，请等待服务器修复！"));
    }

    void copywritingTemplates() {
        AppGlobalsFixture f;
        const QString tpl = QStringLiteral("对不起，您的免费屿值，低于限制: xxxxx, 暂时无法使用 GPT4!");
        // The key has no entry here, so the default text is used, and its marker is filled in just
        // like that of a stored entry: xxxxx becomes 300.
        QCOMPARE(randomOneCopywritingMessageP(*f.platform, f.random(), QStringLiteral("kGPT4Limit1CKey"), tpl,
                                              QStringLiteral("300")),
                 QStringLiteral("对不起，您的免费屿值，低于限制: 300, 暂时无法使用 GPT4!"));
        // Two markers take two arguments from left to right. The text differs from tpl, so the
        // result also shows that the stored entry was preferred to the default.
        fillSystemMessage({msg("copywriting", "kPGenerateValueGPT351CKey", "第xxxxx到第xxxxx个")});
        QCOMPARE(randomOneCopywritingMessageP(*f.platform, f.random(), QStringLiteral("kPGenerateValueGPT351CKey"), tpl,
                                              QStringLiteral("1"), QStringLiteral("2")),
                 QStringLiteral("第1到第2个"));
        // a replacement that itself holds the marker is not replaced again
        QCOMPARE(randomOneCopywritingMessageP(*f.platform, f.random(), QStringLiteral("kPGenerateValueGPT351CKey"), tpl,
                                              QStringLiteral("xxxxx"), QStringLiteral("2")),
                 QStringLiteral("第xxxxx到第2个"));
        // A text without a marker comes back unchanged and the surplus argument is ignored.
        QCOMPARE(randomOneCopywritingMessageP(*f.platform, f.random(), QStringLiteral("none"), QStringLiteral("无标记"),
                                              QStringLiteral("1")),
                 QStringLiteral("无标记"));
    }

    void drawsCoverEveryMatch() {
        AppGlobalsFixture f;
        // Two of the three entries match a hint request: the plain one and the one with the
        // combined type. The error entry must never be drawn.
        fillSystemMessage({msg("hint", "a", "1"), msg("error", "e", "x"), msg("question|hint", "b", "2")});
        QSet<QString> seen;
        // With two equally likely matches, the chance that 100 draws miss one of them is 2 in
        // 2^100, so the test does not fail by bad luck.
        for (int i = 0; i < 100; ++i) seen.insert(randomOneHint(*f.platform, f.random())->question);
        QCOMPARE(seen, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        // With no entry of a fitting type the result is empty; there is no fallback to some other
        // entry.
        QCOMPARE(randomOneMessageEnd(*f.platform, f.random()), std::nullopt);
    }

    void helpItems() {
        Loaded f(QStringLiteral("android"), QStringLiteral("1.9.0"));
        const auto items = helpQAData(*f.platform);
        // Returns a copy of the first item with that question, or an empty optional, so a test can
        // check for absence as well as content.
        const auto find = [&items](const QString &q) {
            for (const auto &item : items)
                if (item.question == q) return std::optional<QAData>(item);
            return std::optional<QAData>();
        };
        QVERIFY(find(QStringLiteral("充当诗人"))->isPrompt);
        QVERIFY(!find(QStringLiteral("永久屿值和免费屿值的区别？"))->isPrompt);
        QVERIFY(!find(QStringLiteral("华为手机无法升级App怎么办？")));  // a hint only
    }

    void jsonForm() {
        const auto m = msg("hint", "问", "答");
        QCOMPARE(SystemMessage::fromJson(m.toJson()), m);
        // A field added to the record changes this count, a reminder that stored lists lacking the
        // new key also have to be considered.
        QCOMPARE(m.toJson().keys().size(), 6);
        QJsonObject missing = m.toJson();
        missing.remove(QStringLiteral("platform"));
        QVERIFY_THROWS_EXCEPTION(SystemMessageFormatError, SystemMessage::fromJson(missing));
    }
};

QTEST_GUILESS_MAIN(tst_SystemMessage)
#include "tst_system_message.moc"
#include "support/process_services.h"
