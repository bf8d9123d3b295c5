// The account screens' adaptors against the real demo stack: the SMS code belongs to the phone it
// was asked for, the registration form refuses before sending, redeeming raises the permanent
// coins once and the second use is refused, the invitation data loads, a purchase picture is
// saved into the chosen folder.
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "upgrade/file_downloader.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/file_picker.h"
#include "app/platform/gallery.h"
#include "app/platform/random.h"
#include "app/services.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/views/account_forms_adaptor.h"
#include "devstack/app_session.h"
#include "devstack/stack_process.h"
#include "word/views/coins_adaptor.h"

namespace {

const QString kPassword = QStringLiteral("abc12345");

// std::get throws unless the state is UserAuthState, so this needs a user who is logged in.
qint64 permanentCoins(const AppSession &session) {
    return std::get<UserAuthState>(session.user->state()).performance.coinVip;
}

// The services the session installed for the whole process, handed to the adaptor under test.
AppServices sessionServices(const AppSession &session) {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), *session.toasts,
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}

}  // namespace

class TestAccountViews : public QObject {
    Q_OBJECT
    QTemporaryDir stackDir;
    // Members are destroyed in reverse order: the session goes before the stack it talks to, and
    // the stack before its folder.
    StackProcess stack;
    AppSession session;

private slots:
    void initTestCase() {
        QVERIFY(stack.start(stackDir.path()));
        QVERIFY(session.start(stack.deployment()));
        NetworkParam network = remoteConfig().networkParam;
        network.loadInviteDataMinDuration = 0;
        setRemoteConfig(remoteConfig().copyWith({.enableSMS = true, .networkParam = network}));
    }
    void cleanupTestCase() { QCOMPARE(stack.stop(), 0); }

    void registrationWithTheSmsCode() {
        const QString phone = QStringLiteral("13800138000");
        CountDownBloc countDown;
        AccountFormsAdaptor forms(processServices(), session.auth.get(), &countDown, session.repository.get());
        QSignalSpy sent(&forms, &AccountFormsAdaptor::smsCodeSent);

        QCOMPARE(forms.requestSmsCode(QStringLiteral("1380013800")), 0);
        QCOMPARE(session.toasts->texts().last(), QStringLiteral("手机号格式不正确"));
        QVERIFY(!forms.counting());

        const int ticket = forms.requestSmsCode(phone);
        QVERIFY(ticket > 0);
        QVERIFY(forms.counting());
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toInt(), ticket);
        const QString expected = sent.at(0).at(1).toString();
        QVERIFY(expected.startsWith(phone));
        const QString code = expected.mid(phone.size());
        QCOMPARE(code.size(), 6);
        // The demo sends no text message: the code is printed where the stack runs.
        QTRY_VERIFY(stack.output().contains(QStringLiteral("短信验证码 (SMS code) %1: %2").arg(phone, code)));

        // The right code typed after another phone number is refused before anything is sent.
        QVERIFY(!forms.registerUser(QStringLiteral("13900139000"), code, kPassword, kPassword, {}, true, expected));
        QCOMPARE(session.toasts->texts().last(), QStringLiteral("验证码错误"));
        QVERIFY(!forms.registerUser(phone, code, kPassword, kPassword, {}, false, expected));
        QCOMPARE(session.toasts->texts().last(), QStringLiteral("请先阅读并同意协议!"));
        QVERIFY(std::holds_alternative<AuthInitial>(session.auth->state()));

        // The invitation gate lets the deployment's pass code in (the code it shows pre-filled); a
        // wrong code of the same length is refused.
        QSignalSpy accepted(&forms, &AccountFormsAdaptor::invitationAccepted);
        QCOMPARE(forms.invitePassCode(), stack.deployment().invitePassCode);
        forms.verifyInvitationCode(QStringLiteral("ABCDEFGH"));
        QTRY_COMPARE(session.toasts->texts().last(), QStringLiteral("该邀请码无效，请重新获取！"));
        QCOMPARE(accepted.size(), 0);
        forms.verifyInvitationCode(forms.invitePassCode());
        QTRY_COMPARE(accepted.size(), 1);

        QVERIFY(forms.registerUser(phone, code, kPassword, kPassword, QStringLiteral("  "), true, expected));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthSuccess>(session.auth->state()), 20000);
    }

    void redeemInviteAndPurchasePicture() {
        QVERIFY(!session.registerAndLogIn(QStringLiteral("13700137000")).isEmpty());
        QTemporaryDir downloads, chosen;
        FileDownloader downloader;
        RecordingFilePicker picker(chosen.path());
        FolderGallery gallery(&picker);
        CoinsAdaptor coins(sessionServices(session), session.repository.get(), session.user.get(), &downloader,
                           &gallery, downloads.path());
        const auto toasts = [this] { return session.toasts->texts(); };

        coins.redeem(QString());
        QCOMPARE(toasts().last(), QStringLiteral("兑换码不可为空!"));
        QCOMPARE(permanentCoins(session), 0);

        // A second press while the first runs sends nothing; the button is busy until the new
        // balance and the toast are shown.
        QStringList shownWhenFree;
        qint64 coinsWhenFree = -1;
        connect(&coins, &CoinsAdaptor::busyChanged, this, [&] {
            if (coins.redeeming() || coinsWhenFree >= 0) return;
            shownWhenFree = toasts();
            coinsWhenFree = permanentCoins(session);
        });
        coins.redeem(QStringLiteral("XINGYU-DEMO-1000"));
        coins.redeem(QStringLiteral("XINGYU-DEMO-1000"));
        QTRY_VERIFY_WITH_TIMEOUT(!coins.redeeming() && toasts().last().startsWith(QStringLiteral("兑换成功")), 10000);
        QCOMPARE(permanentCoins(session), 1000);
        QVERIFY(!toasts().contains(QStringLiteral("兑换码已使用")));
        QCOMPARE(coinsWhenFree, 1000);
        QVERIFY(!shownWhenFree.isEmpty() && shownWhenFree.last().startsWith(QStringLiteral("兑换成功")));

        coins.redeem(QStringLiteral("XINGYU-DEMO-1000"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts().last(), QStringLiteral("兑换码已使用"), 10000);
        QVERIFY(!coins.redeeming());
        QCOMPARE(permanentCoins(session), 1000);

        coins.loadInvite();
        QCOMPARE(coins.inviteStatus(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(coins.inviteStatus(), QStringLiteral("ready"), 10000);
        QVERIFY(!coins.myInviteCode().isEmpty());
        QVERIFY(coins.invitedUsers().isEmpty());

        coins.savePicture(coins.payUrlWX());
        QTRY_VERIFY_WITH_TIMEOUT(!coins.saving(), 10000);
        QCOMPARE(toasts().last(), QStringLiteral("保存成功"));
        const QStringList saved = QDir(chosen.path()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        QVERIFY(saved.first().startsWith(QStringLiteral("lumo_pay_")) &&
                saved.first().endsWith(QStringLiteral(".png")));
        QVERIFY(!QImage(QDir(chosen.path()).filePath(saved.first())).isNull());
        QVERIFY(QDir(downloads.path()).entryList(QDir::Files).isEmpty());  // the download is gone once kept

        // A picture that does not download is not reported as saved.
        coins.savePicture(QStringLiteral("http://127.0.0.1:9/pay.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!coins.saving(), 10000);
        QCOMPARE(toasts().last(), QStringLiteral("保存失败"));
        QCOMPARE(QDir(chosen.path()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestAccountViews)
#include "tst_account_views.moc"
#include "support/process_services.h"
