/*
 * Copies, prints and converts the start-up state and the login preferences nested in it. The text
 * forms nest: the state's toString calls those of its configuration and user preference, and the
 * latter calls Preference::toString, which masks the password. Changes go through copyWith, which
 * returns a new value and leaves the original as it was.
 */
#include "app/config/app_state.h"

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The choice must be made at compile time: QString::number has no overload for a QString, so with
// a plain if the text instantiation would not compile.
template <typename T>
QString optionalText(const std::optional<T> &value) {
    if (!value) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else {
        return QString::number(*value);
    }
}

}  // namespace

Preference Preference::fromJson(const QJsonObject &json) {
    Preference p;
    p.userName = json.value(QLatin1String("userName")).toString();
    p.password = json.value(QLatin1String("password")).toString();
    p.remeberPwd = json.value(QLatin1String("remeberPwd")).toBool(false);
    p.autoLogin = json.value(QLatin1String("autoLogin")).toBool(false);
    return p;
}

// Uses the same four keys as fromJson, so a key renamed in one must be renamed in the other.
// Unlike toString, the result holds the real password.
QJsonObject Preference::toJson() const {
    return QJsonObject{
        {"userName", userName}, {"password", password}, {"remeberPwd", remeberPwd}, {"autoLogin", autoLogin}};
}

QString Preference::toString() const {
    // The text form ends up in log lines, so the password never appears in it.
    const QString shownPassword = password.isEmpty() ? QString() : QStringLiteral("******");
    return QStringLiteral("Preference{userName: %1, password: %2, remeberPwd: %3, autoLogin: %4}")
        .arg(userName, shownPassword, boolText(remeberPwd), boolText(autoLogin));
}

UserPreference UserPreference::initial() {
    UserPreference p;
    p.preference = Preference::fromJson(QJsonObject{});
    return p;
}

QString UserPreference::toString() const {
    return QStringLiteral(
               "UserPreference{id: %1, serverAddr: %2, loginName: %3, preference: %4, lastLogin: %5, "
               "userId: %6}")
        .arg(optionalText(id), serverAddr, loginName, preference.toString(), optionalText(lastLogin),
             optionalText(userId));
}

QString AppConfig::toString() const {
    return QStringLiteral("AppConfig{version: %1}").arg(version);
}

AppState AppState::copyWith(const AppStateChanges &c) const {
    AppState next = *this;
    if (c.dbPath) next.dbPath = *c.dbPath;
    if (c.appConfig) next.appConfig = *c.appConfig;
    if (c.userPreference) next.userPreference = *c.userPreference;
    // A change can set this to true or false but cannot make it unset again, because an empty
    // optional means "keep".
    if (c.initialized) next.initialized = *c.initialized;
    return next;
}

QString AppState::toString() const {
    const QString init = initialized ? boolText(*initialized) : QStringLiteral("null");
    return QStringLiteral("AppState{dbPath: %1, appConfig: %2, userPreference: %3, initialized: %4}")
        .arg(dbPath, appConfig.toString(), userPreference.toString(), init);
}
