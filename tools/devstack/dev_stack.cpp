/*
 * Runs local doubles of an app's outside services in one process, each on its own port of
 * 127.0.0.1. The constructor wires the HTTP servers to the code that answers for them, start opens
 * the store, binds the ports and seeds data, and stop shuts the servers again. Addresses,
 * deployment settings and the configuration document are computed from the port base on demand, so
 * with a base of 0 they are right only after start has succeeded. A clock offset shifts the time
 * that nowMs and now report.
 */
#include "dev_stack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>

#include "demo_appwrite.h"
#include "demo_pictures.h"
#include "object_store_double.h"
#include "openai_double.h"
#include "stack_log.h"
#include "support/fallback_store_double.h"

namespace {

constexpr int kLowestBlock = 20000;
constexpr int kBlockRange = 12000;  // blocks start below 32000, under the ephemeral ports
constexpr int kBlockAttempts = 200;

// The quotes are part of the result, so the templates in configDocument leave their places
// unquoted.
QString quoted(const QString &text) {
    // A JSON string literal: QJsonDocument writes the escapes, the brackets are cut away.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text ab the array is ["ab"], 6 bytes; the middle 4 are "ab" with its quotes.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

DevStack::DevStack(DevStackOptions options, QObject *parent) : QObject(parent), _options(std::move(options)) {
    // Going through advanceClock puts the option under the same one-year bound as later moves. It
    // runs before the doubles are built, so they start with the offset in place.
    advanceClock(_options.clockOffsetMs);
    _openAi = std::make_unique<OpenAiDouble>(this);
    _appwrite = std::make_unique<DemoAppwrite>(this);
    _objects = std::make_unique<ObjectStoreDouble>(this);
    // Both proxy ports share one OpenAiDouble, so whatever state it keeps is common to them.
    for (FakeHttpServer *s : {&_proxy, &_securityProxy})
        s->handle("*", QStringLiteral("/"), [this](const RecordedRequest &r) { return _openAi->answer(r); });
    _search.handle("*", QStringLiteral("/"), [this](const RecordedRequest &r) { return webSearch(r); });
    _appwriteServer.handle("*", QStringLiteral("/"), [this](const RecordedRequest &r) { return _appwrite->answer(r); });
    // The records come through a callback, not as a finished value: they contain addresses, and
    // with port base 0 the ports are not known yet. The app id and key do not depend on the port,
    // so they can be read here already.
    _fallbackStore =
        std::make_unique<FallbackStoreDouble>(deployment().fallbackStoreAppId, deployment().fallbackStoreAppKey,
                                              [this](const QString &className) { return fallbackRecords(className); });
    _fallback.handle("*", QStringLiteral("/"), [this](const RecordedRequest &r) { return _fallbackStore->answer(r); });
    _objectServer.handle("*", QStringLiteral("/"), [this](const RecordedRequest &r) { return _objects->answer(r); });
    _site.handle("*", QStringLiteral("/"), [this](const RecordedRequest &r) { return website(r); });
}

DevStack::~DevStack() {
    // The handlers reach the doubles through this object, and the doubles, declared after the
    // servers, are destroyed before them. Stopping first ends the serving while both still exist.
    stop();
}

// The steps run from cheap to lasting: check the range, open the store, bind the ports, then seed.
// An error text is written on each failing path, so error must not be null.
bool DevStack::start(QString *error) {
    const bool anyBlock = _options.portBase == 0;
    // The highest port is base + 7, so 65528 is the last base accepted.
    if (!anyBlock && (_options.portBase < 1 || _options.portBase + Website > 65535)) {
        *error = QStringLiteral("port base out of range: %1").arg(_options.portBase);
        return false;
    }
    if (!_store.open(_options.dataDir)) {
        *error = QStringLiteral("cannot open the data folder %1").arg(_options.dataDir);
        return false;
    }
    if (anyBlock) {
        // Tried by binding, not by probing first: nothing can take a port between the check and
        // the start. Ephemeral ports (32768 and up) are left to the machine's outgoing connections.
        for (int attempt = 0; attempt < kBlockAttempts && _options.portBase == 0; ++attempt) {
            // bounded excludes its limit, so bases run from 20000 to 31999 and the highest port
            // tried is 32006.
            const int base = kLowestBlock + int(QRandomGenerator::global()->bounded(kBlockRange));
            // Storing the base also ends the loop. It stays in the options, so a later start asks
            // for this same block instead of searching again.
            if (listen(base)) _options.portBase = base;
        }
        if (_options.portBase == 0) {
            *error = QStringLiteral("no free block of %1 ports found").arg(int(Website));
            return false;
        }
    } else if (!listen(_options.portBase)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1-%2")
                     .arg(_options.portBase + 1)
                     .arg(_options.portBase + Website);
        return false;
    }
    // Seeding waits until the ports are bound, when the port base is final and a failed start can
    // no longer follow.
    _objects->seedExamples();
    _appwrite->seedKeyAccounts();
    // configDocument hands out the same code as InvitePassCode; both read it from deployment,
    // which keeps them equal.
    _appwrite->addGatePassCode(deployment().invitePassCode);
    return true;
}

// All or nothing: when one port is taken, the servers already started are stopped again, so the
// search in start can try another base with the same objects.
bool DevStack::listen(int portBase) {
    const QList<QPair<FakeHttpServer *, Port>> servers{{&_proxy, Proxy},
                                                       {&_securityProxy, SecurityProxy},
                                                       {&_search, WebSearch},
                                                       {&_appwriteServer, Appwrite},
                                                       {&_fallback, FallbackStore},
                                                       {&_objectServer, ObjectStore},
                                                       {&_site, Website}};
    for (const auto &[server, port] : servers) {
        // A demo app keeps its connections for as long as it runs.
        server->setConnectionLifetime(0);
        if (!server->start(quint16(portBase + port))) {
            stop();
            return false;
        }
    }
    return true;
}

void DevStack::stop() {
    for (FakeHttpServer *s : {&_proxy, &_securityProxy, &_search, &_appwriteServer, &_fallback, &_objectServer, &_site})
        s->stop();
}

// The offset applies to a fixed clock as well: fixed at 1000 and advanced by 500, it reads 1500
// until the next move.
qint64 DevStack::nowMs() const {
    return _options.fixedClockMs.value_or(QDateTime::currentMSecsSinceEpoch()) + _clockOffsetMs;
}

QDateTime DevStack::now() const {
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

// Moves add up, and the bound holds for the sum: 300 days and then 100 more stop at 366. A
// negative value moves back. The log line is left out when the offset ends at zero.
void DevStack::advanceClock(qint64 ms) {
    _clockOffsetMs = std::clamp(_clockOffsetMs + ms, -kMaxClockOffsetMs, kMaxClockOffsetMs);
    if (_clockOffsetMs != 0)
        qCInfo(lcDevstack).noquote() << "clock offset" << _clockOffsetMs / 1000 << "s, now"
                                     << now().toString(Qt::ISODate);
}

QString DevStack::baseUrl(Port port) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_options.portBase + port);
}

DeploymentSettings DevStack::deploymentFor(int portBase) {
    DeploymentSettings s;
    const auto at = [portBase](int offset, const QString &path = {}) {
        return QStringLiteral("http://127.0.0.1:%1").arg(portBase + offset) + path;
    };
    s.proxyUrl = at(Proxy);
    s.securityProxyUrl = at(SecurityProxy);
    s.webSearchUrl = at(WebSearch);
    s.backendEndpoint = at(Appwrite, QStringLiteral("/v1"));
    s.fallbackStoreEndpoint = at(FallbackStore);
    s.objectStorageEndpoint = at(ObjectStore);
    s.officialWebsite = at(Website, QStringLiteral("/"));
    s.feedbackPage = at(Website, QStringLiteral("/feedback"));
    s.payUrlWX = at(Website, QStringLiteral("/static/pay_wx.png"));
    s.payUrlOther = at(Website, QStringLiteral("/static/pay_other.png"));
    s.shareBaseUrl = at(Website, QStringLiteral("/share/"));  // served from the object store
    s.shareTitleDefaultImageUrl = at(Website, QStringLiteral("/static/share_title.png"));
    s.guildImageUrl = at(Website, QStringLiteral("/static/guide.png"));
    s.autoCodeExampleLink = at(Website, QStringLiteral("/static/ravo_intro.mp4"));
    return s;
}

// Built anew on each call from the current options. The pieces are joined as text: each one but
// the last ends in a comma and a space, and the last closes the whole object, so a new field
// belongs before it. Strings go through quoted; numbers and switches are inserted bare.
QString DevStack::configDocument() const {
    const DeploymentSettings d = deployment();
    // Written by hand: the app's decoder tells reals from integers by their spelling ("1.0" vs "1").
    QStringList switches;
    for (const char *key : {"EnableAuthAutoLogout", "EnableAutoCode", "EnableGPT4", "EnableLumoCoinCostHint",
                            "EnableNet", "EnableNewGPT4ApiKeyRequest", "EnableNewLogRequest", "EnableProxyAutoSwitch",
                            "EnableSecurityModeSwitch", "EnableSystemMessageRequest"})
        switches << QStringLiteral(R"({"Key": "%1", "EnablePercent": 1.0, "EnablePlatform": "all", )"
                                   R"("MinAppVersionString": "1.0.0"})")
                        .arg(QLatin1String(key));
    // An announced version changes both the version fields and the package name, so the offered
    // download matches it.
    const QString version = _options.announceVersion.isEmpty() ? QStringLiteral("2.0.0") : _options.announceVersion;
    const QString package =
        baseUrl(Website) + QStringLiteral("/static/download/xingyu-") + version + QStringLiteral(".zip");
    QString doc = QStringLiteral(R"({"AppVersionString": %1, "IOSAppVersionString": %1, )").arg(quoted(version));
    doc += QStringLiteral(R"("AppPackageAndroidUrl": %1, "IOSUrl": %1, "MacUrl": %1, "WindowsUrl": %1, )"
                          R"("VersionExtraContent": %2, )")
               .arg(quoted(package), quoted(QStringLiteral("1. 历史会话支持备份与恢复\n2. 更快的回答")));
    doc += QStringLiteral(R"("MinAppVersionString": "1.0.0", "ProjectID": %1, "ProjectServer": %2, )")
               .arg(quoted(d.projectId), quoted(d.backendEndpoint));
    doc +=
        QStringLiteral(R"("OfficialWebsite": %1, "ProxyUrlList": [%2], "SecurityProxyUrl": [%3], "NetUrlList": [%4], )")
            .arg(quoted(d.officialWebsite), quoted(d.proxyUrl), quoted(d.securityProxyUrl), quoted(d.webSearchUrl));
    doc += QStringLiteral(R"("CommentLink": %1, "PayUrlWX": %2, "PayUrlOther": %3, )")
               .arg(quoted(d.feedbackPage), quoted(d.payUrlWX), quoted(d.payUrlOther));
    // Keep the ".0" of the fees when editing: they are meant to be read as reals, while GPT4Fee
    // and the sizes are integers.
    doc += QStringLiteral(R"("LumoCoinDayLimit": %1, "GPT4Fee": 8, "StreamFee": 1.0, "Gpt4StreamFee": 1.0, )"
                          R"("Gpt35StreamFee": 1.0, "RandomACSize": 3, "DefaultNetResultSize": 3, )")
               .arg(_options.dailyFreeCoins);
    doc += QStringLiteral(
               R"("EnableSMS": true, "EnableInviteCode": true, "InvitePassCode": %1, "SystemMessageVersion": 1, )")
               .arg(quoted(d.invitePassCode));
    doc +=
        QStringLiteral(R"("Announcement": {"Key": "devstack-welcome", "Value": %1, "PopTimes": 1, "Platform": "all", )"
                       R"("ShowScene": "login"}, )")
            .arg(quoted(QStringLiteral("欢迎体验星屿本地演示栈：所有服务都在本机模拟，回答来自演示模型。")));
    doc += QStringLiteral(R"("NewFunctionList": [%1], )").arg(switches.join(QStringLiteral(", ")));
    // Arguments follow the place numbers, not their order in the text: "%6" stands before "%5",
    // yet the guide switch is passed last. The two closing braces end AutoCodeParam and the
    // document.
    doc += QStringLiteral(
               R"("AutoCodeParam": {"Gpt4AutoCodeStreamFee": 1.0, "Gpt35AutoCodeStreamFee": 1.0, )"
               R"("MaxToken": 4000, "Temperature": 0.7, "AutoCodeExampleLink": %1, "AutoCodeShareDayLimit": 20, )"
               R"("ShareBottomCopy": %2, "ShareTitleDefaultImageUrl": %3, "UserFeedBackHintTimes": 3, )"
               R"("ShareBaseUrl": %4, "EnableUserChange": true, "EnableGuild": %6, "GuildImageUrl": %5}})")
               .arg(quoted(d.autoCodeExampleLink), quoted(QStringLiteral("由星屿法术生成")),
                    quoted(d.shareTitleDefaultImageUrl), quoted(d.shareBaseUrl), quoted(d.guildImageUrl),
                    _options.guide ? QStringLiteral("true") : QStringLiteral("false"));
    return doc;
}

// A single class is known, with a single record; other class names give an empty list, not an
// error. InitJson holds the document as a string, so a reader has to parse it a second time.
QList<QJsonObject> DevStack::fallbackRecords(const QString &className) const {
    if (className != QLatin1String("LumoInit")) return {};
    return {QJsonObject{{"objectId", "65a0devstack0000000001"},
                        {"type", 1},
                        {"InitJson", configDocument()},
                        {"createdAt", "2024-01-01T00:00:00.000Z"},
                        {"updatedAt", "2024-01-01T00:00:00.000Z"}}};
}

FakeResponse DevStack::webSearch(const RecordedRequest &r) const {
    if (r.method != "GET" || r.path != QLatin1String("/search"))
        return FakeResponse::json(404, QJsonObject{{"detail", "Not Found"}});
    const QString q = r.queryItem(QStringLiteral("q")).trimmed();
    // toInt gives 0 for text that is not a number, which the clamp lifts to 1; 50 is cut to 10.
    const int max = std::clamp(r.queryItem(QStringLiteral("max_results")).toInt(), 1, 10);
    static const QStringList angles{QStringLiteral("最新动态"), QStringLiteral("常见问题"), QStringLiteral("入门指南"),
                                    QStringLiteral("专家观点"), QStringLiteral("数据统计")};
    QJsonArray results;
    for (int i = 0; i < max; ++i) {
        // Five angles serve up to ten results, so the sixth title repeats the first; the number in
        // href and body still tells them apart.
        const QString angle = angles[i % angles.size()];
        results.append(QJsonObject{
            {"title", QStringLiteral("%1 - %2").arg(q, angle)},
            {"href", baseUrl(Website) + QStringLiteral("/search/%1").arg(i + 1)},
            {"body", QStringLiteral("关于「%1」的%2：这是本地演示栈的第 %3 条模拟搜索结果，内容固定，便于测试。")
                         .arg(q, angle)
                         .arg(i + 1)}});
    }
    return FakeResponse::json(200, results);
}

FakeResponse DevStack::packageDownload() {
    FakeResponse response(200);
    response.contentType("application/zip");
    // The body is filler bytes under a zip content type, good for watching a download but not for
    // unpacking.
    const QByteArray piece(64 * 1024, 'x');
    for (int i = 0; i < 96; ++i) response.piece(piece, i == 0 ? 0 : 50);  // 6 MB in about 5 s
    return response;
}

// The longer prefix has to be tested first: "/static/download/" also begins with "/static/" and
// would otherwise get a placeholder. The numbers passed to mid are the prefix lengths, 7 for
// "/share/" and 8 for "/static/".
FakeResponse DevStack::website(const RecordedRequest &r) const {
    if (r.path.startsWith(QLatin1String("/share/"))) return _objects->serve(r.path.mid(7));
    if (r.path.startsWith(QLatin1String("/static/download/"))) return packageDownload();
    if (r.path.startsWith(QLatin1String("/static/"))) {
        // demoPicture returns nothing for names that do not end in .png, so ravo_intro.mp4, for
        // example, gets the text placeholder, still with status 200.
        const QByteArray picture = demoPicture(r.path.mid(8));
        if (!picture.isEmpty()) return FakeResponse::text(200, picture, "image/png");
        return FakeResponse::text(200, "devstack placeholder for " + r.path.toUtf8(), "text/plain; charset=utf-8");
    }
    // Any other path, "/feedback" included, gets this page, so the site itself never answers 404
    // here.
    const QByteArray page =
        "<!DOCTYPE html><html lang=\"zh\"><head><meta charset=\"utf-8\"><title>星屿</title></head>"
        "<body><h1>星屿 本地演示栈</h1><p>这是 xingyu-devstack 模拟的官网页面，"
        "不是生产服务器。</p></body></html>";
    return FakeResponse::text(200, page, "text/html; charset=utf-8");
}
