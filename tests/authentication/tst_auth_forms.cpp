// The account forms: each field's message, the first failing field wins, and the SMS code must
// have been sent to the phone number now typed. Also the invitation page's derived texts.
#include <QTest>

#include "authentication/view_model/auth_forms.h"
#include "authentication/view_model/invite_texts.h"

namespace {

const QString kPhone = QStringLiteral("13800138000");
const QString kOther = QStringLiteral("13900139000");
const QString kPwd = QStringLiteral("abc12345");  // exactly 8: three letters, five digits
const QString kCode = QStringLiteral("123456");
const QString W = QStringLiteral("warning");
const QString E = QStringLiteral("error");

// "" when the form passes, else "<kind>: <text>".
QString described(const FormCheck &check) {
    // An empty check is a pass and becomes an empty string. A failure joins its kind and text, as
    // in "warning: 手机号不能为空", so one comparison covers both.
    if (!check) return {};
    return (check->kind == FormProblem::Kind::warning ? W : E) + QStringLiteral(": ") + check->text;
}

}  // namespace

// Feeds plain values to the form checks and compares the one problem they report. Many rows break
// several rules at once, so the expected text also pins the order of the checks.
class TestAuthForms : public QObject {
    Q_OBJECT
private slots:
    void login_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expected");
        // Three digits are enough here, while registration and reset turn down a malformed number.
        QTest::newRow("passes; the phone is not format-checked") << "123" << kPwd << true << "";
        // The password is too short and the agreement is not accepted either, yet the phone is
        // what gets reported.
        QTest::newRow("empty phone first") << ""
                                           << "x" << false << W + ": 手机号不能为空";
        // One character below the minimum of 8, with letters and digits both present, so length is
        // the rule that fails before the agreement.
        QTest::newRow("seven characters") << kPhone << "abc1234" << false << W + ": 密码至少 8 位";
        // Eight characters pass the length check, which leaves the missing digit as the problem.
        QTest::newRow("no digit") << kPhone << "abcdefgh" << false
                                  << W + ": 密码至少各有一个数字和字母，或包含不支持的特殊符号。";
        // Has 8 characters, letters and digits, and the agreement is accepted, so the tilde alone
        // causes the refusal. It shares its text with the missing digit.
        QTest::newRow("unsupported symbol")
            << kPhone << "abc1234~" << true << W + ": 密码至少各有一个数字和字母，或包含不支持的特殊符号。";
        QTest::newRow("agreement last") << kPhone << kPwd << false << W + ": 请先阅读并同意协议!";
    }
    void login() {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QString, expected);
        QCOMPARE(described(AuthForms::checkLogin({phone, password, accepted})), expected);
    }

    void registration_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("sms");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expected");
        // The expected code is the phone number followed by the code, here 13800138000123456.
        // Changing the phone after the SMS was sent therefore makes the comparison fail.
        const QString sent = kPhone + kCode;
        // The repeated password differs but meets the length and character rules by itself, which
        // is all that registration asks of it.
        QTest::newRow("passes; the two passwords are not compared")
            << kPhone << kCode << kPwd << "xyz98765" << true << true << sent << "";
        QTest::newRow("empty phone first") << ""
                                           << ""
                                           << ""
                                           << "" << false << true << "" << W + ": 手机号不能为空";
        // The phone is not empty but malformed, and the five-digit code is reported first: the
        // phone's format is looked at later than its presence.
        QTest::newRow("code length") << "1"
                                     << "12345"
                                     << ""
                                     << "" << false << true << "" << W + ": 请输入六位验证码";
        QTest::newRow("short password before the phone format") << "1" << kCode << "abc1234"
                                                                << "" << false << true << "" << W + ": 密码至少 8 位";
        // The first password passes, so the check moves on to the length of the second, still
        // ahead of the phone format.
        QTest::newRow("short repeat") << "1" << kCode << kPwd << "abc1234" << false << true << ""
                                      << W + ": 重复密码至少 8 位";
        // Both passwords are valid here, which leaves the malformed phone as the next problem,
        // before the agreement.
        QTest::newRow("phone format") << "1" << kCode << kPwd << kPwd << false << true << ""
                                      << W + ": 手机号格式不正确";
        // The repeat lacks a letter as well, but the first password's character rule is reported
        // before it.
        QTest::newRow("password rule") << kPhone << kCode << "abcdefgh"
                                       << "12345678" << false << true << ""
                                       << W + ": 密码至少各有一个数字和字母，或包含不支持的特殊符号。";
        QTest::newRow("repeat rule") << kPhone << kCode << kPwd << "12345678" << false << true << ""
                                     << W + ": 重复密码至少各有一个数字和字母，或包含不支持的特殊符号。";
        // The code matches what was sent, so the agreement is the one thing left to fail.
        QTest::newRow("agreement") << kPhone << kCode << kPwd << kPwd << false << true << sent
                                   << W + ": 请先阅读并同意协议!";
        // An empty expected code means none was sent, so a well-formed code still fails. This is
        // an error, where the field problems are warnings.
        QTest::newRow("no code requested")
            << kPhone << kCode << kPwd << kPwd << true << true << "" << E + ": 验证码错误";
        QTest::newRow("code sent to another phone")
            << kPhone << kCode << kPwd << kPwd << true << true << kOther + kCode << E + ": 验证码错误";
        // With SMS off, an empty code passes both the six-digit check and the comparison.
        QTest::newRow("SMS off: no code asked or compared") << kPhone << "" << kPwd << kPwd << true << false << ""
                                                            << "";
    }
    void registration() {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, repeated);
        QFETCH(bool, accepted);
        QFETCH(bool, sms);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expected);
        QCOMPARE(described(AuthForms::checkRegister({phone, code, password, repeated, accepted, sms, expectedCode})),
                 expected);
    }

    // Unlike registration, the reset form compares the two passwords and checks the code before it
    // looks at them.
    void reset_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expected");
        const QString sent = kPhone + kCode;
        QTest::newRow("passes") << kPhone << kCode << kPwd << kPwd << sent << "";
        QTest::newRow("empty phone") << ""
                                     << ""
                                     << ""
                                     << "x"
                                     << "" << W + ": 手机号不能为空";
        // The passwords differ too, so this row also places the code's length ahead of the
        // password comparison.
        QTest::newRow("code length") << kPhone << "1"
                                     << ""
                                     << "x"
                                     << "" << W + ": 请输入六位验证码";
        // The code has six digits but belongs to another phone. Here that is a warning with its
        // own text, not the error that registration gives.
        QTest::newRow("code of another phone") << kPhone << kCode << ""
                                               << "x" << kOther + kCode << W + ": 手机验证码不一致，请重试!";
        // Both are a single character, so the length rule would fail as well if it came first.
        QTest::newRow("passwords differ before their length") << kPhone << kCode << "a"
                                                              << "b" << sent << W + ": 两次密码输入不一致，请重试!";
        // Equal passwords get past the comparison, so their seven characters are what is reported.
        QTest::newRow("short") << kPhone << kCode << "abc1234"
                               << "abc1234" << sent << W + ": 密码至少 8 位";
        // The expected code is built from the same short number, so the code comparison passes and
        // the format check is reached.
        QTest::newRow("phone format") << "12" << kCode << kPwd << kPwd << "12" + kCode << W + ": 手机号格式不正确";
        QTest::newRow("rule") << kPhone << kCode << "abcdefgh"
                              << "abcdefgh" << sent << W + ": 密码至少各有一个数字和字母，或包含不支持的特殊符号。";
    }
    void reset() {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, repeated);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expected);
        QCOMPARE(described(AuthForms::checkReset({phone, code, password, repeated, expectedCode})), expected);
    }

    // Ten digits are refused and eleven accepted, so the SMS button applies the format rule that
    // the login form leaves out.
    void smsButtonNeedsAPhoneNumber() {
        QCOMPARE(described(AuthForms::checkSmsPhone(QStringLiteral("1380013800"))), W + ": 手机号格式不正确");
        QCOMPARE(described(AuthForms::checkSmsPhone(kPhone)), QString());
    }

    void rewardHighlight_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("reward");
        QTest::addColumn<QStringList>("parts");
        // The text is cut around the number so that the page can highlight the middle part. Joined
        // again, the three parts give the original text.
        QTest::newRow("once") << "邀请一位好友得500永久屿值" << qint64(500)
                              << QStringList{"邀请一位好友得", "500", "永久屿值"};
        // The text starts with the number, so the part before it is empty, and the second 500
        // stays in the last part without highlighting.
        QTest::newRow("twice: the first")
            << "500 起，最多 500" << qint64(500) << QStringList{"", "500", " 起，最多 500"};
        // Without the number the whole text goes into the first part and the other two are empty,
        // so nothing is highlighted and nothing is lost.
        QTest::newRow("absent: plain") << "邀请好友" << qint64(500) << QStringList{"邀请好友", "", ""};
    }
    void rewardHighlight() {
        QFETCH(QString, text);
        QFETCH(qint64, reward);
        QFETCH(QStringList, parts);
        InviteModel model;
        model.descript = text;
        model.lumoCoinVipAdd = reward;
        const InviteTexts::RewardParts got = InviteTexts::rewardParts(model);
        QCOMPARE((QStringList{got.before, got.number, got.after}), parts);
    }

    void copiedInvitation() {
        InviteModel model;
        model.myInviteCode = QStringLiteral("AB12CD34");
        // The placeholder appears twice on purpose: the first is replaced by the code and the
        // second stays as it is.
        model.copyDescript = QStringLiteral("邀请码 xxxxx，再说一次 xxxxx");
        QCOMPARE(InviteTexts::copyText(model), QStringLiteral("邀请码 AB12CD34，再说一次 xxxxx"));
    }
};

QTEST_GUILESS_MAIN(TestAuthForms)
#include "tst_auth_forms.moc"
