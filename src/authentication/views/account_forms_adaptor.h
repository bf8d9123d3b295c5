#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app/services.h"
#include "authentication/view_model/auth_forms.h"
#include "components/views/qml_singleton.h"

class AppWriterRepository;
class AuthBloc;
class CountDownBloc;

// The login, registration, invitation-gate and password-reset forms: their switches, the checks
// before anything is sent, the SMS countdown and the backend calls the pages make themselves.
// Slow answers come back as signals; a page keeps its own expected SMS code.
class AccountFormsAdaptor : public QObject, public QmlSingleton<AccountFormsAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountForms)
    QML_SINGLETON
    Q_PROPERTY(bool smsEnabled READ smsEnabled NOTIFY changed)
    Q_PROPERTY(bool inviteCodeEnabled READ inviteCodeEnabled NOTIFY changed)
    Q_PROPERTY(QString invitePassCode READ invitePassCode NOTIFY changed)
    Q_PROPERTY(bool inviteFieldShown READ inviteFieldShown NOTIFY changed)
    Q_PROPERTY(bool counting READ counting NOTIFY countDownChanged)
    Q_PROPERTY(QString countDownText READ countDownText NOTIFY countDownChanged)
    Q_PROPERTY(bool resetBusy READ resetBusy NOTIFY changed)
    Q_PROPERTY(bool inviteBusy READ inviteBusy NOTIFY changed)
public:
    static inline const QString kAcceptServerKey = QStringLiteral("lumo_is_accept_server");
    using Reload = std::function<QCoro::Task<>()>;

    AccountFormsAdaptor(AppServices services, AuthBloc *auth, CountDownBloc *countDown, AppWriterRepository *repository,
                        Reload reloadConfig = {}, QObject *parent = nullptr);

    bool smsEnabled() const;
    bool inviteCodeEnabled() const;
    QString invitePassCode() const;
    bool inviteFieldShown() const;
    bool counting() const;
    QString countDownText() const;
    bool resetBusy() const { return _resetBusy; }
    bool inviteBusy() const { return _inviteBusy; }

    // The agreement checkbox's start: ticked once a password login accepted it.
    Q_INVOKABLE bool acceptedAgreement() const;
    // "登 录": false (with a warning) when a field fails; else the login is sent.
    Q_INVOKABLE bool login(const QString &phone, const QString &password, bool accepted);
    // "立即注册": the same for the registration form; expectedCode is what smsCodeSent gave.
    Q_INVOKABLE bool registerUser(const QString &phone, const QString &code, const QString &password,
                                  const QString &repeated, const QString &inviteCode, bool accepted,
                                  const QString &expectedCode);
    // The countdown button: 0 when the phone number is refused, else a ticket that smsCodeSent or
    // smsCodeFailed carries back.
    Q_INVOKABLE int requestSmsCode(const QString &phone);
    // "确定修改": passwordChanged once the backend took the new password.
    Q_INVOKABLE void resetPassword(const QString &phone, const QString &code, const QString &password,
                                   const QString &repeated, const QString &expectedCode);
    // "下一步" of the invitation gate: invitationAccepted when the backend knows the code.
    Q_INVOKABLE void verifyInvitationCode(const QString &code);
    // The login, password-login and invitation pages open: on iOS, a first start loads the
    // configuration.
    Q_INVOKABLE void firstStartReload();
    // The agreement's text (Markdown) for its page.
    Q_INVOKABLE QString agreementText() const;

signals:
    void changed();
    void countDownChanged();
    void smsCodeSent(int ticket, const QString &expectedCode);
    void passwordChanged();
    void invitationAccepted();

private:
    // Shows the problem as its toast; true when there is none.
    bool _passes(const FormCheck &check) const;
    QCoro::Task<> _sendSms(int ticket, QString phone);
    QCoro::Task<> _changePassword(QString phone, QString password);
    QCoro::Task<> _verifyInvite(QString code);

    AppServices _services;
    AuthBloc *_auth;
    CountDownBloc *_countDown;
    AppWriterRepository *_repository;
    Reload _reloadConfig;
    int _tickets = 0;
    bool _resetBusy = false;
    bool _inviteBusy = false;
};
