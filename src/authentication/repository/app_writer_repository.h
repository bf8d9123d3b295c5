#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "app/system_message/system_message.h"
#include "authentication/bloc/auth_state.h"
#include "authentication/model/aliyun_oss_model.h"
#include "authentication/model/auto_code_example_model.h"
#include "authentication/model/coin.h"
#include "authentication/model/gpt4_data_model.h"
#include "authentication/model/invite_model.h"
#include "authentication/model/lumo_coin_model.h"
#include "authentication/repository/appwrite_client.h"
#include "authentication/repository/serial_queue.h"
#include "zhttp/result.h"

class WindowManager;

// The client's only door to the backend: server functions, the coin/invitation/key-account
// collections and the account service. Every operation catches its failures and answers with a
// Result (or a neutral value) carrying a Chinese text for the user.
class AppWriterRepository : public QObject {
    Q_OBJECT
public:
    static inline const QString kDatabaseId = QStringLiteral("TEST_DATABASE_ID");
    static inline const QString kCoinCollection = QStringLiteral("TEST_COLLECTION_ID_LUMO_COIN");
    static inline const QString kInviteCodeCollection = QStringLiteral("TEST_COLLECTION_ID_INVITE_CODE");
    static inline const QString kAiAccountCollection = QStringLiteral("TEST_COLLECTION_ID_AI_ACCOUNT");

    // Preference keys.
    static inline const QString kAliOSSDataSpKey = QStringLiteral("kAliOSSDataSpKey");
    static inline const QString kFetchAliOSSDataTimeSpKey = QStringLiteral("kFetchAliOSSDataTimeSpKey");
    static inline const QString kFullCoinUpdateTimeSpKey = QStringLiteral("kFullCoinUpdateTimeSpKey");
    static inline const QString kGPT4RequestDataKey = QStringLiteral("kGPT4RequestDataKey");
    static inline const QString kLoginResultKey = QStringLiteral("lumo_login_result");
    static inline const QString kLoginSessionKey = QStringLiteral("lumo_login_session");
    // The session cookie of the backend client, encrypted; restored with the session id.
    static inline const QString kLoginSessionCookieKey = QStringLiteral("lumo_login_session_cookie");

    // The waits the product names; tests shorten them.
    struct Delays {
        std::chrono::milliseconds autoLogoutClose{3000};  // expired desktop login -> window closes
        std::chrono::milliseconds firstLoginHint{3000};   // after registering -> first-login hint
    };

    explicit AppWriterRepository(std::shared_ptr<WindowManager> windowManager = {}, QObject *parent = nullptr);
    ~AppWriterRepository() override;

    AppwriteClient *client() const { return _client; }
    void setDelays(Delays delays) { _delays = delays; }
    // Points the backend client at remoteConfig's projectServer and projectId.
    void initAppWriter();

    // Failure mapping.
    QString commonErrorString(std::exception_ptr error) const;
    bool loginErrorAction(std::exception_ptr error, const QString &tag);

    // Keys and credentials.
    QCoro::Task<Result<QString>> initRequest();
    QCoro::Task<Result<QString>> requestKey(bool requestGPT4 = false);
    QCoro::Task<Result<GPT4DataModel>> newGPT4ApiKeyRequest();
    QCoro::Task<std::optional<AliyunOSSModel>> fetchAliOSSData(bool force = false);
    QCoro::Task<Result<AliyunOSSModel>> fetchAliOSSDataReal(QString userId);

    // Coins.
    QCoro::Task<Coin> getCoinOrFull(QString userId);
    QCoro::Task<LumoCoinModel> fullLumoCoin(QJsonObject coinDocument);
    QCoro::Task<Result<LumoCoinModel>> fullLumoCoinReal(QString documentId, QString userId);
    // Charges are applied one at a time in the order requested.
    QCoro::Task<std::optional<Coin>> cutDownCoin(QString userId, qint64 cost);
    QCoro::Task<> invalidAIAccount(QString key, int status);

    // Pages, codes and sharing.
    QCoro::Task<Result<InviteModel>> queryInviteModel(QString userId);
    QCoro::Task<Result<AutoCodeExampleModel>> queryAutoCodeExample(QString userId, bool isRecommend);
    QCoro::Task<Result<QString>> autoCodeShare(QString userId, QString title, QString contentUrl, QString mainPrompt,
                                               QString useModel, QString md5, bool deleted = false);
    // Lets failures other than backend errors escape.
    QCoro::Task<Result<bool>> verifyInvitationCode(QString code);
    QCoro::Task<Result<bool>> addVipCoin(QString userId, QString code);

    // Account.
    QCoro::Task<QString> updateUserName(QString name);
    QCoro::Task<Result<bool>> changePassword(QString newPassword, QString phone);
    // The backend returns the code so the registration page can compare it; it is never logged.
    QCoro::Task<Result<QString>> sendSmsCode(QString phone);
    QCoro::Task<Result<bool>> deleteUser(QString userId);

    // Remote help messages and the request log.
    void requestSystemMessageAndFill();
    QCoro::Task<Result<QList<SystemMessage>>> systemMessage(QString userId, QString version);
    QCoro::Task<Result<QString>> requestLog(qint64 cost, double multiple, bool useGPT4, QString userId,
                                            QString question = {}, QString answer = {}, QString sessionId = {});

    // Authentication.
    QCoro::Task<AuthState> initAppAuth();
    // Starts the stored-login check at once, so that it runs while the configuration loads; the
    // next initAppAuth() answers with its result, unless the loaded configuration moved the backend
    // (then it asks the new one).
    void prefetchInitAppAuth();
    QCoro::Task<AuthState> authByUsername(QString password, QString email, QString registerInviteUserCode = {},
                                          bool registerLogin = false);
    QCoro::Task<AuthState> registerByPhone(QString inviteCode, QString phone, QString password);
    QCoro::Task<Result<bool>> afterRegister(QString userId, QString inviteCode);
    QCoro::Task<Result<bool>> existUserCode(QString inviteCode);
    void afterLogin();
    // Forgets the login session: ends it on the server (best effort) and drops the stored cookie.
    void endSession();

    // The function envelope: "code" 1 = success, "message", one payload member.
    struct Envelope {
        int code = 0;
        QString message;
        QJsonObject body;
        bool ok() const { return code == 1; }
    };

private:
    QCoro::Task<AuthState> checkStoredLogin();
    QCoro::Task<AppwriteExecution> execute(QString functionId, QJsonObject input);
    QCoro::Task<Envelope> executeEnvelope(QString functionId, QJsonObject input);
    // The same with the input text as it is sent ("" for functions that take no input).
    QCoro::Task<Envelope> executeEnvelopeText(QString functionId, QString inputText);
    QCoro::Task<std::optional<QJsonObject>> firstCoinDocument(QString userId);
    QCoro::Task<> closeWindowLater();
    QCoro::Task<> showFirstLoginHintLater();
    QCoro::Task<> systemMessageAndFill(int version);
    // The list of systemMessage, and whether it is the remote one (not the cache or built-in list).
    struct SystemMessageFetch {
        Result<QList<SystemMessage>> result;
        bool fetched = false;
    };
    QCoro::Task<SystemMessageFetch> fetchSystemMessage(QString userId, QString version);
    template <typename T>
    Result<T> mappedFailure(std::exception_ptr error, const QString &tag) {
        if (loginErrorAction(error, tag)) return Result<T>::error(QString());
        return Result<T>::error(commonErrorString(error));
    }
    void umengLogin(const QString &userId);
    void storeSessionCookie();

    AppwriteClient *_client;
    std::shared_ptr<WindowManager> _windowManager;
    Delays _delays;
    SerialQueue _charges;
    std::unique_ptr<QCoro::Task<AuthState>> _prefetchedAuth;
    QString _prefetchedBackend;  // endpoint and project the prefetched check asked
};
