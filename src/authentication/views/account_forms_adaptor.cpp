#include "authentication/views/account_forms_adaptor.h"

#include <QFile>

#include "app/config/global_remote_config.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/view_model/auth_forms.h"
#include "utils/coro.h"

AccountFormsAdaptor::AccountFormsAdaptor(AppServices services, AuthBloc *auth, CountDownBloc *countDown,
                                         AppWriterRepository *repository, Reload reloadConfig, QObject *parent)
    : QObject(parent),
      _services(services),
      _auth(auth),
      _countDown(countDown),
      _repository(repository),
      _reloadConfig(std::move(reloadConfig)) {
    connect(_countDown, &CountDownBloc::stateChanged, this, &AccountFormsAdaptor::countDownChanged);
}

bool AccountFormsAdaptor::smsEnabled() const {
    return remoteConfig().enableSMS;
}
bool AccountFormsAdaptor::inviteCodeEnabled() const {
    return remoteConfig().enableInviteCode;
}
QString AccountFormsAdaptor::invitePassCode() const {
    return remoteConfig().invitePassCode;
}
bool AccountFormsAdaptor::inviteFieldShown() const {
    return remoteConfig().funcEnable(QStringLiteral("EnableInvite"), QString(), _services.platform,
                                     {.defaultValue = true, .needLogin = false});
}
bool AccountFormsAdaptor::counting() const {
    return std::holds_alternative<CountingDown>(_countDown->state());
}
QString AccountFormsAdaptor::countDownText() const {
    return CountDownBloc::buttonText(_countDown->state());
}

bool AccountFormsAdaptor::_passes(const FormCheck &check) const {
    if (!check) return true;
    if (check->kind == FormProblem::Kind::warning)
        _services.toast().warning(check->text);
    else
        _services.toast().error(check->text);
    return false;
}

bool AccountFormsAdaptor::acceptedAgreement() const {
    return _services.preferences.getBool(kAcceptServerKey, false);
}

bool AccountFormsAdaptor::login(const QString &phone, const QString &password, bool accepted) {
    if (!_passes(AuthForms::checkLogin({phone, password, accepted}))) return false;
    _services.preferences.setBool(kAcceptServerKey, true);
    _auth->add(AuthByUsername{phone + _services.deployment.mailSuffix, password, QString(), std::nullopt});
    return true;
}

bool AccountFormsAdaptor::registerUser(const QString &phone, const QString &code, const QString &password,
                                       const QString &repeated, const QString &inviteCode, bool accepted,
                                       const QString &expectedCode) {
    const bool sms = smsEnabled();
    if (!_passes(AuthForms::checkRegister({phone, code, password, repeated, accepted, sms, expectedCode})))
        return false;
    _auth->add(AuthRegisterByPhone{phone, password, sms ? code : QString(), inviteCode.trimmed().toUpper()});
    return true;
}

int AccountFormsAdaptor::requestSmsCode(const QString &phone) {
    if (!_passes(AuthForms::checkSmsPhone(phone))) return 0;
    const int ticket = ++_tickets;
    _countDown->add(DoCountDown{});
    xingyu::detach(_sendSms(ticket, phone), "sms-code");
    return ticket;
}

QCoro::Task<> AccountFormsAdaptor::_sendSms(int ticket, QString phone) {
    const Result<QString> result = co_await _repository->sendSmsCode(phone);
    if (result.status && result.data)
        emit smsCodeSent(ticket, phone + *result.data);
    else
        _services.toast().error(result.msg);
}

void AccountFormsAdaptor::resetPassword(const QString &phone, const QString &code, const QString &password,
                                        const QString &repeated, const QString &expectedCode) {
    if (_resetBusy) return;
    if (!_passes(AuthForms::checkReset({phone, code, password, repeated, expectedCode}))) return;
    xingyu::detach(_changePassword(phone, password), "change-password");
}

QCoro::Task<> AccountFormsAdaptor::_changePassword(QString phone, QString password) {
    _resetBusy = true;
    emit changed();
    const Result<bool> result = co_await _repository->changePassword(password, phone);
    _resetBusy = false;
    emit changed();
    if (!result.status) {
        _services.toast().error(result.msg + QStringLiteral("!"));
        co_return;
    }
    _countDown->add(ResetCountDown{});
    _services.toast().success(QStringLiteral("修改密码成功!"));
    emit passwordChanged();
}

void AccountFormsAdaptor::verifyInvitationCode(const QString &code) {
    if (_inviteBusy) return;
    if (code.size() != 8) {
        _services.toast().warning(QStringLiteral("请输入 8 位邀请码"));
        return;
    }
    xingyu::detach(_verifyInvite(code), "verify-invitation");
}

QCoro::Task<> AccountFormsAdaptor::_verifyInvite(QString code) {
    _inviteBusy = true;
    emit changed();
    Result<bool> result;
    try {
        result = co_await _repository->verifyInvitationCode(code);
    } catch (...) {
        result = Result<bool>::error(_repository->commonErrorString(std::current_exception()));
    }
    _inviteBusy = false;
    emit changed();
    if (!result.status) {
        _services.toast().error(result.msg);
        co_return;
    }
    _services.toast().success(result.msg);
    emit invitationAccepted();
}

void AccountFormsAdaptor::firstStartReload() {
    if (!remoteConfig().isIOS || !_reloadConfig) return;
    if (_services.preferences.contains(QStringLiteral("lumo_is_first_start"))) return;
    xingyu::detach(_reloadConfig(), "first-start-reload");
}

QString AccountFormsAdaptor::agreementText() const {
    QFile file(QStringLiteral(":/Xingyu/Authentication/assets/data/server.md"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}
