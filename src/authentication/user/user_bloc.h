#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <optional>

#include "app/services.h"
#include "authentication/model/auth_result.h"
#include "authentication/user/user_state.h"

class CoinApi;
class KeyVerifier;

// What the chat engine needs to know about the person at the keyboard: logged in or not, which
// model key to use, the four chat switches and the two coin balances.
class UserBloc : public QObject {
    Q_OBJECT
public:
    static inline const QString kSaveUserConfigKey = QStringLiteral("save-user-config-key");
    static inline const QString kServerKeyKey = QStringLiteral("save-server-openai-api-key");
    static inline const QString kPrivateKeyKey = QStringLiteral("save-private-openai-api-key");
    static inline const QString kServerKeyUpdateTimeKey = QStringLiteral("serverOpenAISpKeyUpdateTime");
    static inline const QString kInvalidKeyText = QStringLiteral(
        "密钥无效, 由于官方政策(与星屿无关)，密钥的使用需要付费，请检查您的密钥有足够的额度，并且额度没有过期！");

    // The coin API hands out the server keys and the balances.
    UserBloc(AppServices services, CoinApi *coins, QObject *parent = nullptr);

    const UserState &state() const { return _state; }

    // The logged-in state built from a login result, every flag off and both keys empty.
    static UserAuthState loggedInState(const AuthResult &result);

    QCoro::Task<> init(UserState start);
    QCoro::Task<> setKey(QString key, KeyVerifier *verifier);
    QCoro::Task<> updateKey(QString key);
    // The switches: true when the choice is also kept for the next start (a failed write is toasted).
    bool toggleUseGPT4();
    bool toggleUseNet();
    bool toggleUseContext();
    bool toggleUseApp();
    bool toggleUseKey();
    void updateHasKey(bool flag);

    struct UserUpdate {
        std::optional<QString> avatar{};
        std::optional<qint64> coin{};
        std::optional<qint64> coinVip{};
        std::optional<QString> username{};
    };
    void updateUser(const UserUpdate &update);
    QCoro::Task<> updateUserVipCoin(QString userId);
    QString avatar() const;

signals:
    void stateChanged(const UserState &previous, const UserState &current);

private:
    void _emitState(UserState next);
    bool _save(const UserState &state);
    bool _saveAndEmit(UserState next);
    void _switchEvent(const char *event, const char *name, bool value) const;

    AppServices _services;
    CoinApi *_coins;
    UserState _state = VisitorState{};
};
