#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The remembered login form: name, password and the two check boxes.
struct Preference {
    QString userName;
    QString password;
    bool remeberPwd = false;  // spelled so: it is the stored JSON key
    bool autoLogin = false;

    // Absent members read as "" and false.
    static Preference fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Names the class and lists the four fields; a non-empty password shows as asterisks.
    QString toString() const;
    bool operator==(const Preference &) const = default;
};

// Login preferences of the start-up state; built once with empty texts.
struct UserPreference {
    std::optional<int> id;
    QString serverAddr;
    QString loginName;
    Preference preference;
    std::optional<qint64> lastLogin;
    std::optional<QString> userId;

    // The start-up value: empty texts and a Preference read from an empty JSON object.
    static UserPreference initial();
    QString toString() const;
    bool operator==(const UserPreference &) const = default;
};

struct AppConfig {
    QString version = QStringLiteral("1.0.0");  // the running app's version once started

    QString toString() const;
    bool operator==(const AppConfig &) const = default;
};

struct AppStateChanges;

// What AppBloc reports: where the database lives and whether start-up succeeded.
struct AppState {
    QString dbPath;
    AppConfig appConfig;
    UserPreference userPreference = UserPreference::initial();
    std::optional<bool> initialized;  // unset until start-up has finished

    AppState copyWith(const AppStateChanges &changes) const;
    QString toString() const;
    bool operator==(const AppState &) const = default;
};

struct AppStateChanges {
    std::optional<QString> dbPath{};
    std::optional<AppConfig> appConfig{};
    std::optional<UserPreference> userPreference{};
    std::optional<bool> initialized{};
};
