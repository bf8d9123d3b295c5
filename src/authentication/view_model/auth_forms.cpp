#include "authentication/view_model/auth_forms.h"

#include "utils/checker.h"

namespace {

FormCheck warn(const char16_t *text) {
    return FormProblem{FormProblem::Kind::warning, QString::fromUtf16(text)};
}
FormCheck fail(const char16_t *text) {
    return FormProblem{FormProblem::Kind::error, QString::fromUtf16(text)};
}

const char16_t kPhoneEmpty[] = u"手机号不能为空";
const char16_t kPhoneFormat[] = u"手机号格式不正确";
const char16_t kCodeLength[] = u"请输入六位验证码";
const char16_t kPwdShort[] = u"密码至少 8 位";
const char16_t kRepeatShort[] = u"重复密码至少 8 位";
const char16_t kPwdRule[] = u"密码至少各有一个数字和字母，或包含不支持的特殊符号。";
const char16_t kRepeatRule[] = u"重复密码至少各有一个数字和字母，或包含不支持的特殊符号。";
const char16_t kAgreement[] = u"请先阅读并同意协议!";

bool tooShort(const QString &password) {
    return password.size() <= 7;
}

}  // namespace

namespace AuthForms {

FormCheck checkLogin(const LoginForm &f) {
    // The phone format is not tested here; any non-empty text goes on to the password checks.
    if (f.phone.isEmpty()) return warn(kPhoneEmpty);
    if (tooShort(f.password)) return warn(kPwdShort);
    if (!Checker::isPwd(f.password)) return warn(kPwdRule);
    if (!f.accepted) return warn(kAgreement);
    return std::nullopt;
}

FormCheck checkRegister(const RegisterForm &f) {
    if (f.phone.isEmpty()) return warn(kPhoneEmpty);
    // With SMS disabled the code is ignored, both here and in the comparison below.
    if (f.smsEnabled && f.code.size() != 6) return warn(kCodeLength);
    if (tooShort(f.password)) return warn(kPwdShort);
    if (tooShort(f.repeated)) return warn(kRepeatShort);
    if (!Checker::isPhone(f.phone)) return warn(kPhoneFormat);
    if (!Checker::isPwd(f.password)) return warn(kPwdRule);
    if (!Checker::isPwd(f.repeated)) return warn(kRepeatRule);
    if (!f.accepted) return warn(kAgreement);
    // expectedCode is phone and code joined: phone "123" with code "456789" needs "123456789".
    // Editing the phone after the code was issued therefore fails too. This is the one problem
    // reported as an error, not a warning.
    if (f.smsEnabled && f.phone + f.code != f.expectedCode) return fail(u"验证码错误");
    return std::nullopt;
}

FormCheck checkReset(const ResetForm &f) {
    if (f.phone.isEmpty()) return warn(kPhoneEmpty);
    if (f.code.size() != 6) return warn(kCodeLength);
    // The code is compared before the passwords are looked at, unlike in checkRegister(), and
    // there is no switch to skip it.
    if (f.phone + f.code != f.expectedCode) return warn(u"手机验证码不一致，请重试!");
    // Once both are equal, the checks on repeated below give the same result as those on password.
    if (f.password != f.repeated) return warn(u"两次密码输入不一致，请重试!");
    if (tooShort(f.password)) return warn(kPwdShort);
    if (tooShort(f.repeated)) return warn(kRepeatShort);
    if (!Checker::isPhone(f.phone)) return warn(kPhoneFormat);
    if (!Checker::isPwd(f.password)) return warn(kPwdRule);
    if (!Checker::isPwd(f.repeated)) return warn(kRepeatRule);
    return std::nullopt;
}

FormCheck checkSmsPhone(const QString &phone) {
    if (!Checker::isPhone(phone)) return warn(kPhoneFormat);
    return std::nullopt;
}

}  // namespace AuthForms
