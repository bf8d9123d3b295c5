#pragma once

#include <QList>
#include <QString>
#include <QCoroTask>
#include <optional>

#include "app/system_message/system_message.h"
#include "authentication/model/aliyun_oss_model.h"
#include "authentication/model/auto_code_example_model.h"
#include "authentication/model/invite_model.h"
#include "zhttp/result.h"

class AppwriteBackend;

// What the backend serves to read and to share: the configuration text, the invitation and gallery
// (auto-code example) pages, sharing a generated page, the file storage credentials its uploads
// use, and the remote help messages.
class PagesApi {
public:
    // Preference keys.
    static inline const QString kAliOSSDataSpKey = QStringLiteral("kAliOSSDataSpKey");
    static inline const QString kFetchAliOSSDataTimeSpKey = QStringLiteral("kFetchAliOSSDataTimeSpKey");

    explicit PagesApi(AppwriteBackend &backend);
    PagesApi(const PagesApi &) = delete;
    PagesApi &operator=(const PagesApi &) = delete;

    QCoro::Task<Result<QString>> initRequest();

    // Pages and sharing.
    QCoro::Task<Result<InviteModel>> queryInviteModel(QString userId);
    QCoro::Task<Result<AutoCodeExampleModel>> queryAutoCodeExample(QString userId, bool isRecommend);
    QCoro::Task<Result<QString>> autoCodeShare(QString userId, QString title, QString contentUrl, QString mainPrompt,
                                               QString useModel, QString md5, bool deleted = false);

    // File storage credentials: the stored ones while they are valid and the window has not passed.
    QCoro::Task<std::optional<AliyunOSSModel>> fetchAliOSSData(bool force = false);
    QCoro::Task<Result<AliyunOSSModel>> fetchAliOSSDataReal(QString userId);

    // Remote help messages: fetched and applied in the background when the configuration names a
    // newer version than the one applied.
    void requestSystemMessageAndFill();
    QCoro::Task<Result<QList<SystemMessage>>> systemMessage(QString userId, QString version);

private:
    // The list of systemMessage, and whether it is the remote one (not the cache or built-in list).
    struct SystemMessageFetch {
        Result<QList<SystemMessage>> result;
        bool fetched = false;
    };
    QCoro::Task<SystemMessageFetch> _fetchSystemMessage(QString userId, QString version);
    QCoro::Task<> _systemMessageAndFill(int version);

    AppwriteBackend &_backend;
};
