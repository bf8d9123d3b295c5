#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "authentication/model/auth_state.h"
#include "components/views/qml_singleton.h"

class AuthBloc;
class Connectivity;

// The authentication state as the login screens read it.
class AuthBlocAdaptor : public QObject, public QmlSingleton<AuthBlocAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(AuthBloc)
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
public:
    AuthBlocAdaptor(AppServices services, AuthBloc *bloc, Connectivity *connectivity, QObject *parent = nullptr);

    bool loading() const;
    bool loggedIn() const;
    // The device's connectivity right now (asked at each tap); without it the error toast.
    Q_INVOKABLE bool checkOnline() const;
    // True when no service is configured: the built-in deployment is in force and its configuration
    // store did not answer during this run. A deployment file's user never gets true.
    Q_INVOKABLE bool noServiceConfigured() const;
    // Where a deployment file is looked for when none is named.
    Q_INVOKABLE QString deploymentFilePath() const;
    // "不登录，使用私有模式": the app's wiring greets and opens the home screen.
    Q_INVOKABLE void enterPrivateMode() { emit privateModeChosen(); }
    // A login page opened from inside the app: login results act only while one shows.
    Q_INVOKABLE void openedLoginScreen() { emit loginScreenOpened(); }
    Q_INVOKABLE void closedLoginScreen() { emit loginScreenClosed(); }
    // Any login page was built, the start-up one included: the "init" announcement check.
    Q_INVOKABLE void shownLoginPage() { emit loginPageShown(); }

signals:
    void changed();
    void privateModeChosen();
    void loginScreenOpened();
    void loginScreenClosed();
    void loginPageShown();

private:
    AppServices _services;
    AuthBloc *_bloc;
    Connectivity *_connectivity;
};
