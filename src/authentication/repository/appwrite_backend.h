#pragma once

#include <QJsonObject>
#include <QString>
#include <QCoroTask>
#include <chrono>
#include <exception>
#include <memory>

#include "app/services.h"
#include "authentication/repository/appwrite_client.h"
#include "zhttp/result.h"

class WindowManager;

// What the account, coin and pages APIs share: the one Appwrite client, pointed at the project the
// remote configuration names; the server functions' envelope; and how a failure becomes the text
// the user reads, the warning in the log and, for an expired login, the logout.
class AppwriteBackend {
public:
    static inline const QString kDatabaseId = QStringLiteral("TEST_DATABASE_ID");

    // The waits the product names; tests shorten them.
    struct Delays {
        std::chrono::milliseconds autoLogoutClose{3000};  // expired desktop login -> window closes
        std::chrono::milliseconds firstLoginHint{3000};   // after registering -> first-login hint
    };

    // The function envelope: "code" 1 = success, "message", one payload member.
    struct Envelope {
        int code = 0;
        QString message;
        QJsonObject body;
        bool ok() const { return code == 1; }
    };

    AppwriteBackend(AppServices services, std::shared_ptr<WindowManager> windowManager);
    AppwriteBackend(const AppwriteBackend &) = delete;
    AppwriteBackend &operator=(const AppwriteBackend &) = delete;

    const AppServices &services() const { return _services; }
    AppwriteClient &client() { return _client; }
    const Delays &delays() const { return _delays; }
    void setDelays(Delays delays) { _delays = delays; }
    // Points the client at remoteConfig's projectServer and projectId.
    void initAppWriter();

    // Server functions: the execution itself, or its envelope (a failed run or an answer that is
    // not one throws).
    QCoro::Task<AppwriteExecution> execute(QString functionId, QJsonObject input);
    QCoro::Task<Envelope> executeEnvelope(QString functionId, QJsonObject input);
    // The same with the input text as it is sent ("" for functions that take no input).
    QCoro::Task<Envelope> executeEnvelopeText(QString functionId, QString inputText);

    // The user's text of a failure: the operator's copywriting for its status, else its text form.
    QString commonErrorString(std::exception_ptr error) const;
    // Logs and reports the failure of the operation tag ("what" it does, for the warning; the tag
    // when empty). An expired login (401) logs the user out where the remote switch allows: then
    // true, and the caller shows nothing more.
    bool loginErrorAction(std::exception_ptr error, const QString &tag, const QString &what = {});
    template <typename T>
    Result<T> mappedFailure(std::exception_ptr error, const QString &tag, const QString &what) {
        if (loginErrorAction(error, tag, what)) return Result<T>::error(QString());
        return Result<T>::error(commonErrorString(error));
    }
    // Why the failure happened and what the user can try, for the log.
    static QString failureInWords(std::exception_ptr error);
    // The debug line "Could not <what>: <why, and what to try>"; the screen tells the user.
    static void logFailure(const QString &what, std::exception_ptr error);

private:
    QCoro::Task<> _closeWindowLater();

    AppServices _services;
    AppwriteClient _client;
    std::shared_ptr<WindowManager> _windowManager;
    Delays _delays;
};
