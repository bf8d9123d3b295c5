#pragma once

#include "app/config/open_ai_config.h"
#include "app/globals.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Clock;
class PlatformInfo;
class Preferences;
class Random;
struct DeploymentSettings;

// Time-outs, intervals and the security proxies ("NetworkParam"; "SecurityProxyUrl" is a
// top-level document member read only together with it).
struct NetworkParam {
    int streamRequestTimeOutMil = 20000;
    int streamReceiveTimeOutMil = 20000;
    int loadInviteDataMinDuration = 3;
    int chatUpdateHourDuration = 12;
    int requestLogLength = 3000;
    int proxyUrlUpdateHourDuration = 24;
    int resendDelay = 3;
    int fullCoinCheckHourDuration = 12;
    int securityModeErrorSize = 2;
    int securityModeDurationSec = 300;
    QStringList securityProxyUrl;  // the deployment's security proxy in a record built from one
    int autoSecurityModeLengthDay = 7;
    int keyUpdateHourDuration = 20;
    int fetchAliOSSDataHourDuration = 2;

    bool operator==(const NetworkParam &) const = default;
};

// Token limits of the completion client ("LimitParam").
struct LimitParam {
    int gpt35TokenMaxLimit = 15000;
    int gpt4TokenMaxLimit = 8000;
    int gpt35TokenMinLimit = 2048;
    int gpt4TokenMinLimit = 1024;
    int gpt35BigDivide = 2400;
    int gpt4BigDivide = 8000;

    bool operator==(const LimitParam &) const = default;
};

// Page generation settings ("AutoCodeParam"). The four addresses are the deployment's in a record
// built from one.
struct AutoCodeParam {
    double gpt4AutoCodeStreamFee = 1.0;
    double gpt35AutoCodeStreamFee = 0.4;
    int maxToken = 5500;
    double temperature = 0.5;
    QString autoCodeExampleLink;
    int autoCodeShareDayLimit = 50;
    QString shareBottomCopy = QStringLiteral("本页面由，星屿APP，一键生成\n点击链接，立即制作!");
    QString shareTitleDefaultImageUrl;
    int loadAutoCodeExampleMinDuration = 1;
    int userFeedBackHintTimes = 2;
    QString shareBaseUrl;
    bool enableUserChange = false;
    double chatItemPreviewHeight = 500.0;
    bool enableGuild = true;
    QString guildImageUrl;
    int guildShowTimes = 1;

    bool operator==(const AutoCodeParam &) const = default;
};

// The announcement ("Announcement"); showScene "" counts as "login".
struct AnnouncementRemoteConfig {
    QString key;
    QString value;
    int popTimes = 0;
    QString platform;
    QString showScene;

    bool operator==(const AnnouncementRemoteConfig &) const = default;
};

// One named function switch of "NewFunctionList".
struct NewFunction {
    QString key;
    double enablePercent = 0.0;
    QString enablePlatform;
    QString minAppVersionString;

    bool operator==(const NewFunction &) const = default;
};

// Options of funcEnable, used with designated initialisers: {.defaultValue = false, .needLogin = true}.
struct FuncEnableOptions {
    bool defaultValue = true;
    bool needLogin = false;
};

// A time window for checkKeyTime: {.hour = 12}.
struct KeyTimeWindow {
    int day = 0;
    int hour = 0;
    int seconds = 0;
};

struct GlobalRemoteConfigChanges;

// The record through which the operators steer every client. Immutable by convention: the one in
// force is remoteConfig() (globals.h), replaced as a whole; build changed copies with copyWith.
// The decisions read the platform, the preferences, the clock and the draws from their arguments.
// The choice of the proxy server and the security mode is ProxyChoice's.
class GlobalRemoteConfig {
public:
    // The built-in defaults with the hosts of deployment; ios: the platform is iOS.
    GlobalRemoteConfig(const DeploymentSettings &deployment, bool ios);
    // The same for the built-in deployment (DeploymentSettings{}), not iOS.
    GlobalRemoteConfig();

    QString version = QStringLiteral("1.8.8");
    QString projectId;
    QString projectServer;
    QString androidUrl;
    QString iOSUrl;
    QString macUrl;
    QString windowsUrl;
    QString officialWebsite;
    QString proxy;
    int lumoCoinDayLimit = 20000;
    QString iOSVersion = QStringLiteral("1.8.8");
    QString versionExtraContent;
    bool isIOS = false;
    int randomACSize = 8;
    int defaultNetResultSize = 4;
    QStringList proxyUrlList;
    QStringList netUrlList;
    AnnouncementRemoteConfig announcementRemoteConfig;
    QString minAppVersionString = QStringLiteral("1.6.4");
    QString minAppVersionContent = QStringLiteral("1.6.4已不可用，请尽快升级！");
    bool enableSMS = true;
    bool enableInviteCode = false;
    QString invitePassCode;  // default from DeploymentSettings
    QString payUrlWX;
    QString payUrlOther;
    QList<NewFunction> newFunctionList;
    QString commentLink;
    int gpt4Fee = 8;
    double streamFee = 1.0;
    int systemMessageVersion = 2;
    int streamUsedMaxTokenLimitGPT35 = 30000;
    int streamUsedMaxTokenLimitGPT4 = 30000;
    OpenAiConfig newOpenAiConfig;
    NetworkParam networkParam;
    LimitParam limitParam;
    double gpt4StreamFee = 1.0;
    double gpt35StreamFee = 1.0;
    AutoCodeParam autoCodeParam;

    GlobalRemoteConfig copyWith(const GlobalRemoteConfigChanges &changes) const;
    bool operator==(const GlobalRemoteConfig &) const = default;

    // ---- decisions ----

    // True when other is strictly newer than current (first three dot-separated numbers).
    static bool checkVersion(const QString &current, const QString &other);

    // Whether the function switch named key is on for this user, platform and the running app
    // version; the last entry with the key decides, no entry gives options.defaultValue.
    bool funcEnable(const QString &key, const QString &userId, const PlatformInfo &platform,
                    FuncEnableOptions options = {}) const;
    // The switch "ChargeReasoning" (default off): a reasoning model's thinking on the service's own
    // proxy is charged like answer text.
    bool chargesReasoning(const QString &userId, const PlatformInfo &platform) const {
        return funcEnable(kChargeReasoningSwitch, userId, platform, {.defaultValue = false});
    }
    static inline const QString kChargeReasoningSwitch = QStringLiteral("ChargeReasoning");

    // Whether the user's bucket (0..99, from a stable hash of the user id) is below percent.
    static bool hitEnableFunc(const QString &userId, int percent);
    // The bucket itself: 32-bit FNV-1a over the UTF-8 bytes of the id, modulo 100.
    static int userBucket(const QString &userId);

    // Whether the window measured from the millisecond stamp under key in sp has passed at the
    // clock's time (or nothing was stored).
    static QCoro::Task<bool> checkKeyTime(const Preferences *sp, const Clock *clock, QString key,
                                          KeyTimeWindow window = {});
    static bool checkKeyTimeSP(const QString &key, const Preferences &sp, const Clock &clock, int day, int hour,
                               int seconds);

    // Counts a showing under key; false once maximum showings were counted.
    static bool spTimesEnable(Preferences &sp, const QString &key, int maximum);

    // One of proxyUrlList drawn with random; the deployment's proxy server when the list is empty.
    QString randomOneProxyUrl(Random &random, const DeploymentSettings &deployment) const;
    // One of netUrlList drawn with random; "" when the list is empty.
    QString getNetUrl(Random &random) const;

    // GPT-4 offered on the platform: the "EnableGPT4" switch of remoteConfig(), else the account's
    // own flag.
    static bool sEnableGPT4(bool enableGPT4, const PlatformInfo &platform);

    // The last n elements when the list is longer than n, else the list itself.
    template <typename T>
    static QList<T> getLastNElements(const QList<T> &list, int n) {
        if (n < 0) n = 0;
        if (list.size() > n) return list.mid(list.size() - n);
        return list;
    }
};

// Optional replacements for copyWith, one per field: config.copyWith({.gpt4Fee = 10}).
struct GlobalRemoteConfigChanges {
    std::optional<QString> version{};
    std::optional<QString> projectId{};
    std::optional<QString> projectServer{};
    std::optional<QString> androidUrl{};
    std::optional<QString> iOSUrl{};
    std::optional<QString> macUrl{};
    std::optional<QString> windowsUrl{};
    std::optional<QString> officialWebsite{};
    std::optional<QString> proxy{};
    std::optional<int> lumoCoinDayLimit{};
    std::optional<QString> iOSVersion{};
    std::optional<QString> versionExtraContent{};
    std::optional<bool> isIOS{};
    std::optional<int> randomACSize{};
    std::optional<int> defaultNetResultSize{};
    std::optional<QStringList> proxyUrlList{};
    std::optional<QStringList> netUrlList{};
    std::optional<AnnouncementRemoteConfig> announcementRemoteConfig{};
    std::optional<QString> minAppVersionString{};
    std::optional<QString> minAppVersionContent{};
    std::optional<bool> enableSMS{};
    std::optional<bool> enableInviteCode{};
    std::optional<QString> invitePassCode{};
    std::optional<QString> payUrlWX{};
    std::optional<QString> payUrlOther{};
    std::optional<QList<NewFunction>> newFunctionList{};
    std::optional<QString> commentLink{};
    std::optional<int> gpt4Fee{};
    std::optional<double> streamFee{};
    std::optional<int> systemMessageVersion{};
    std::optional<int> streamUsedMaxTokenLimitGPT35{};
    std::optional<int> streamUsedMaxTokenLimitGPT4{};
    std::optional<OpenAiConfig> newOpenAiConfig{};
    std::optional<NetworkParam> networkParam{};
    std::optional<LimitParam> limitParam{};
    std::optional<double> gpt4StreamFee{};
    std::optional<double> gpt35StreamFee{};
    std::optional<AutoCodeParam> autoCodeParam{};
};
