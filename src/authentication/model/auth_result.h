#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The client's view of a logged-in user; stored as JSON under "lumo_login_result".
struct AuthResult {
    static inline const QString kDefaultAvatar = QStringLiteral("assets/images/default_avatar.png");

    QString userId;
    QString username;
    qint64 roleId = 0;     // the free (daily) coin balance
    qint64 coinVip = 0;    // the permanent coin balance
    qint64 expiresIn = 0;  // session expiry, ms since the epoch
    QString avatar = kDefaultAvatar;
    QString nickName;  // the e-mail used to log in
    QString email;
    QString phoneNo;
    bool enableGPT4 = false;

    struct Changes {
        std::optional<qint64> roleId{};
        std::optional<qint64> coinVip{};
        std::optional<QString> avatar{};
        std::optional<bool> enableGPT4{};
        std::optional<QString> username{};
    };
    AuthResult copyWith(const Changes &c) const;

    // Throws std::invalid_argument when "userId" is missing.
    static AuthResult fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const AuthResult &) const = default;
};
