#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "authentication/user/user_state.h"
#include "components/views/qml_singleton.h"

class AuthBloc;
class UserBloc;

// The user state as the views read it: who is there, the private key and the coins.
class UserBlocAdaptor : public QObject, public QmlSingleton<UserBlocAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(UserBloc)
    QML_SINGLETON
    Q_PROPERTY(bool visitor READ visitor NOTIFY changed)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY changed)
    Q_PROPERTY(bool usePrivateKey READ usePrivateKey NOTIFY changed)
    Q_PROPERTY(QString keyStatus READ keyStatus NOTIFY changed)
    Q_PROPERTY(QString keyText READ keyText NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(qint64 coin READ coin NOTIFY changed)
    Q_PROPERTY(qint64 coinVip READ coinVip NOTIFY changed)
    Q_PROPERTY(bool refreshingCoins READ refreshingCoins NOTIFY refreshingCoinsChanged)
public:
    static constexpr int kCoinRefreshThrottleMs = 5000;

    UserBlocAdaptor(AppServices services, UserBloc *bloc, AuthBloc *auth, QObject *parent = nullptr);

    bool visitor() const;
    bool hasKey() const;
    bool usePrivateKey() const;
    QString keyStatus() const;  // empty, exist, success, checking, error
    QString keyText() const;    // the key, or the message of a failed test
    QString username() const;
    QString avatar() const;
    qint64 coin() const;
    qint64 coinVip() const;

    bool refreshingCoins() const { return _refreshingCoins; }

    // Private key on or off for a logged-in user (analytics "change_mode").
    Q_INVOKABLE void toggleUseKey();
    // The coin refresh button: a press within 5 s of the last accepted one is ignored; a logged-in
    // user's balances are fetched again ("更新成功!").
    Q_INVOKABLE void refreshCoins();

signals:
    void changed();
    void refreshingCoinsChanged();

private:
    const UserState &_userState() const;
    QCoro::Task<> _fetchCoins(QString userId);

    AppServices _services;
    UserBloc *_bloc;
    AuthBloc *_auth;
    QElapsedTimer _lastRefresh;
    bool _refreshingCoins = false;
};
