/*
 * Turns a JSON text into a complete configuration record. The work is done on a copy of the record
 * in force, so a refusal halfway leaves the caller's record unchanged. After strict parsing, a
 * small reader wraps each JSON object and moves its members into fields with a type check, while
 * nested objects and lists go through helper functions that start from defaults instead of the
 * record in force. Each broken rule ends in one rejection exception, which apply() lets out and
 * tryApply() turns into a warning and an empty result.
 */
#include "app/config/remote_config_decoder.h"

#include "app/config/config_log.h"
#include "app/config/strict_json.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"

#include <algorithm>
#include <limits>

namespace {

using Kind = StrictJsonValue::Kind;

// A stream's time-outs: below a second every slow start fails, beyond ten minutes a dead
// connection holds the question for good.
constexpr int kMinTimeoutMs = 1000;
constexpr int kMaxTimeoutMs = 10 * 60 * 1000;

// Being [[noreturn]], it lets the checks below go straight on: code after a call runs only when
// the check passed.
[[noreturn]] void reject(const QString &why) {
    throw RemoteConfigRejected(why.toStdString());
}

// Reads members of one JSON object with the document's strict types. A member that is absent (or
// null) leaves the target as it is; any other type than the expected one rejects the document.
class Reader {
public:
    // Holds the object by reference, so the parsed document must outlive the reader. The path
    // serves the error messages only.
    Reader(const StrictJsonValue &object, QString path) : _object(object), _path(std::move(path)) {}

    // Absent and null look the same to the methods built on this one, so a null in the document
    // cannot reset a field.
    const StrictJsonValue *present(const char *key) const {
        const StrictJsonValue *value = _object.member(QLatin1String(key));
        return value && value->kind != Kind::Null ? value : nullptr;
    }

    void string(const char *key, QString &target) const {
        if (const auto *v = present(key)) target = expect(key, *v, Kind::String).string;
    }
    void integer(const char *key, int &target) const {
        if (const auto *v = present(key)) {
            const auto &value = expect(key, *v, Kind::Integer);
            // The number is checked against the range of int before the cast: 3000000000 is above
            // 2147483647 and rejects the document instead of being cut to some other value.
            if (value.integerOverflow || value.integer < std::numeric_limits<int>::min() ||
                value.integer > std::numeric_limits<int>::max()) {
                reject(QStringLiteral("member \"%1\" is out of range").arg(name(key)));
            }
            target = int(value.integer);
        }
    }
    // A time-out in milliseconds: none or a negative one is no setting (the document is refused and
    // the record in force stays); a positive one is held to what a question can live with.
    void timeout(const char *key, int &target) const {
        // Works on a copy, so target receives nothing but the clamped result. When the member is
        // absent, the value already in target goes through the same checks.
        int value = target;
        integer(key, value);
        if (value <= 0) reject(QStringLiteral("member \"%1\" is no time-out: %2").arg(name(key)).arg(value));
        // With the limits of 1000 and 600000 ms, 200 becomes 1000, 15000 stays and 900000 becomes
        // 600000.
        target = std::clamp(value, kMinTimeoutMs, kMaxTimeoutMs);
    }
    void real(const char *key, double &target) const {
        // An integer is not converted: 1 for a real member rejects the document, 1.0 is accepted.
        if (const auto *v = present(key)) target = expect(key, *v, Kind::Real).real;
    }
    void boolean(const char *key, bool &target) const {
        if (const auto *v = present(key)) target = expect(key, *v, Kind::Bool).boolean;
    }
    // Every element in its text form; absent gives an empty list.
    QStringList textList(const char *key) const {
        QStringList list;
        if (const auto *v = present(key)) {
            // Only the array itself is type-checked; an element that is not a string is taken in
            // its text form and does not reject the document.
            for (const auto &element : expect(key, *v, Kind::Array).array) list << element.textForm();
        }
        return list;
    }
    // Gives a pointer into the parsed document, or null when the member is absent, which the read
    // functions below take as a request for the defaults. A member of another type is a rejection,
    // not a null.
    const StrictJsonValue *object(const char *key) const {
        const auto *v = present(key);
        return v ? &expect(key, *v, Kind::Object) : nullptr;
    }
    const StrictJsonValue *array(const char *key) const {
        const auto *v = present(key);
        return v ? &expect(key, *v, Kind::Array) : nullptr;
    }
    // Tests presence only, and null counts as missing; the type is checked by the read that
    // follows.
    void required(const char *key) const {
        if (!present(key)) reject(QStringLiteral("member \"%1\" is missing").arg(name(key)));
    }
    // Builds the full name for messages, such as NetworkParam.ResendDelay; a member at the top
    // level has an empty path and appears as its bare key.
    QString name(const char *key) const {
        return _path.isEmpty() ? QString::fromLatin1(key) : _path + QLatin1Char('.') + QLatin1String(key);
    }

private:
    // Returns the value it was given, so that a caller can check the kind and read the matching
    // field in one expression.
    const StrictJsonValue &expect(const char *key, const StrictJsonValue &value, Kind kind) const {
        if (value.kind != kind) {
            reject(QStringLiteral("member \"%1\" must be %2, not %3")
                       .arg(name(key), QLatin1String(StrictJsonValue::kindName(kind)),
                            QLatin1String(StrictJsonValue::kindName(value.kind))));
        }
        return value;
    }

    const StrictJsonValue &_object;
    QString _path;
};

// Starts from a fresh record, not from the one in force: a member left out of a present object
// goes back to its initial value, whatever an earlier document had set.
AnnouncementRemoteConfig readAnnouncement(const StrictJsonValue *json) {
    AnnouncementRemoteConfig a;
    if (!json) return a;
    const Reader r(*json, QStringLiteral("Announcement"));
    r.string("Key", a.key);
    r.string("Value", a.value);
    r.integer("PopTimes", a.popTimes);
    r.string("Platform", a.platform);
    r.string("ShowScene", a.showScene);
    return a;
}

// Needs two readers because the security proxies stand at the top level of the document while the
// other members are in the nested object. Members left out keep the value from defaults.
NetworkParam readNetworkParam(const StrictJsonValue *json, const Reader &top, const NetworkParam &defaults) {
    NetworkParam p = defaults;
    if (!json) return p;  // "SecurityProxyUrl" counts only together with "NetworkParam"
    const Reader r(*json, QStringLiteral("NetworkParam"));
    r.timeout("StreamRequestTimeOutMil", p.streamRequestTimeOutMil);
    r.timeout("StreamReceiveTimeOutMil", p.streamReceiveTimeOutMil);
    r.integer("LoadInviteDataMinDuration", p.loadInviteDataMinDuration);
    r.integer("ChatUpdateHourDuration", p.chatUpdateHourDuration);
    r.integer("RequestLogLength", p.requestLogLength);
    r.integer("ProxyUrlUpdateHourDuration", p.proxyUrlUpdateHourDuration);
    r.integer("ResendDelay", p.resendDelay);
    r.integer("FullCoinCheckHourDuration", p.fullCoinCheckHourDuration);
    r.integer("SecurityModeErrorSize", p.securityModeErrorSize);
    r.integer("SecurityModeDurationSec", p.securityModeDurationSec);
    // The test protects the default list: textList() gives an empty list for an absent member,
    // which would wipe it. An empty array in the document does clear it.
    if (top.present("SecurityProxyUrl")) p.securityProxyUrl = top.textList("SecurityProxyUrl");
    r.integer("AutoSecurityModeLengthDay", p.autoSecurityModeLengthDay);
    r.integer("KeyUpdateHourDuration", p.keyUpdateHourDuration);
    r.integer("FetchAliOSSDataHourDuration", p.fetchAliOSSDataHourDuration);
    return p;
}

// The limits are replaced as a group: a document whose object holds only Gpt4BigDivide sets the
// other five back to their initial values.
LimitParam readLimitParam(const StrictJsonValue *json) {
    LimitParam p;
    if (!json) return p;
    const Reader r(*json, QStringLiteral("LimitParam"));
    r.integer("Gpt35TokenMaxLimit", p.gpt35TokenMaxLimit);
    r.integer("Gpt4TokenMaxLimit", p.gpt4TokenMaxLimit);
    r.integer("Gpt35TokenMinLimit", p.gpt35TokenMinLimit);
    r.integer("Gpt4TokenMinLimit", p.gpt4TokenMinLimit);
    r.integer("Gpt35BigDivide", p.gpt35BigDivide);
    r.integer("Gpt4BigDivide", p.gpt4BigDivide);
    return p;
}

// Unlike the limits, these start from a record passed in, so members left out take the decoder's
// prepared defaults.
AutoCodeParam readAutoCodeParam(const StrictJsonValue *json, const AutoCodeParam &defaults) {
    AutoCodeParam p = defaults;
    if (!json) return p;
    const Reader r(*json, QStringLiteral("AutoCodeParam"));
    r.real("Gpt4AutoCodeStreamFee", p.gpt4AutoCodeStreamFee);
    r.real("Gpt35AutoCodeStreamFee", p.gpt35AutoCodeStreamFee);
    r.integer("MaxToken", p.maxToken);
    r.real("Temperature", p.temperature);
    r.string("AutoCodeExampleLink", p.autoCodeExampleLink);
    r.integer("AutoCodeShareDayLimit", p.autoCodeShareDayLimit);
    r.string("ShareBottomCopy", p.shareBottomCopy);
    r.string("ShareTitleDefaultImageUrl", p.shareTitleDefaultImageUrl);
    r.integer("LoadAutoCodeExampleMinDuration", p.loadAutoCodeExampleMinDuration);
    r.integer("UserFeedBackHintTimes", p.userFeedBackHintTimes);
    r.string("ShareBaseUrl", p.shareBaseUrl);
    r.boolean("EnableUserChange", p.enableUserChange);
    r.real("ChatItemPreviewHeight", p.chatItemPreviewHeight);
    r.boolean("EnableGuild", p.enableGuild);
    r.string("GuildImageUrl", p.guildImageUrl);
    r.integer("GuildShowTimes", p.guildShowTimes);
    return p;
}

// Starts from initial values too, so settings of an earlier document do not carry over.
OpenAiConfig readOpenAiConfig(const StrictJsonValue *json) {
    OpenAiConfig c;
    if (!json) return c;
    const Reader r(*json, QStringLiteral("NewOpenAiConfig"));
    r.real("Temperature", c.temperature);
    r.integer("MaxToken", c.maxTokens);
    r.integer("MaxLumoCoinHintSize", c.maxLumoCoinHintSize);
    r.integer("ContextSize", c.contextSize);
    return c;
}

QList<NewFunction> readNewFunctionList(const StrictJsonValue *json) {
    QList<NewFunction> list;
    if (!json) return list;  // an absent list clears every switch
    int index = 0;
    for (const auto &element : json->array) {
        // The index counts from 0, so a fault in the third entry is reported under
        // NewFunctionList[2].
        const QString path = QStringLiteral("NewFunctionList[%1]").arg(index++);
        if (element.kind != Kind::Object) reject(QStringLiteral("%1 must be an object").arg(path));
        const Reader r(element, path);
        // One entry lacking any of these four rejects the whole document; entries are not skipped
        // one by one.
        for (const char *key : {"Key", "EnablePercent", "EnablePlatform", "MinAppVersionString"}) r.required(key);
        NewFunction f;
        r.string("Key", f.key);
        r.real("EnablePercent", f.enablePercent);
        r.string("EnablePlatform", f.enablePlatform);
        r.string("MinAppVersionString", f.minAppVersionString);
        list << f;
    }
    return list;
}

}  // namespace

// The defaults are built once, as a full record, though apply() takes only the platform flag, the
// network and the auto-code parameters from it. random is held by reference and must outlive the
// decoder.
RemoteConfigDecoder::RemoteConfigDecoder(const DeploymentSettings &deployment, bool isIOS, Random &random)
    : _defaults(deployment, isIOS), _random(random) {}

GlobalRemoteConfig RemoteConfigDecoder::apply(const GlobalRemoteConfig &inForce, const QString &document) const {
    StrictJsonValue json;
    try {
        json = parseStrictJson(document);
    } catch (const StrictJsonError &e) {
        // A parse error is rethrown as a rejection, so callers have a single exception type to
        // handle for a bad document.
        reject(QString::fromUtf8(e.what()));
    }
    if (json.kind != Kind::Object) reject(QStringLiteral("the document is not a JSON object"));

    // The copy is what lets absent scalars keep their value. Lists and nested objects are assigned
    // whole further down and so do not inherit from it.
    GlobalRemoteConfig c = inForce;
    const Reader r(json, {});
    r.string("AppVersionString", c.version);
    r.string("ProjectID", c.projectId);
    r.string("ProjectServer", c.projectServer);
    r.string("AppPackageAndroidUrl", c.androidUrl);
    r.string("IOSUrl", c.iOSUrl);
    r.string("MacUrl", c.macUrl);
    r.string("WindowsUrl", c.windowsUrl);
    r.string("OfficialWebsite", c.officialWebsite);

    c.proxyUrlList = r.textList("ProxyUrlList");
    if (!c.proxyUrlList.isEmpty()) {
        // The check for an empty list must come first, as there is no element to draw from one.
        // With three entries the index has to be 0, 1 or 2. "Porxy" is not looked at in this
        // branch.
        c.proxy = c.proxyUrlList.at(_random.nextInt(int(c.proxyUrlList.size())));
    } else {
        // Without this check an absent member would quietly keep the proxy in force, since
        // string() leaves its target alone.
        r.required("Porxy");  // spelled so in the document
        r.string("Porxy", c.proxy);
    }

    r.integer("LumoCoinDayLimit", c.lumoCoinDayLimit);
    r.string("IOSAppVersionString", c.iOSVersion);
    r.string("VersionExtraContent", c.versionExtraContent);
    // Taken from the platform on every pass, so neither the document nor the copied record decides
    // it.
    c.isIOS = _defaults.isIOS;
    r.integer("RandomACSize", c.randomACSize);
    r.integer("DefaultNetResultSize", c.defaultNetResultSize);
    c.netUrlList = r.textList("NetUrlList");
    c.announcementRemoteConfig = readAnnouncement(r.object("Announcement"));
    r.string("MinAppVersionString", c.minAppVersionString);
    r.string("MinAppVersionContent", c.minAppVersionContent);
    r.boolean("EnableSMS", c.enableSMS);
    r.boolean("EnableInviteCode", c.enableInviteCode);
    r.string("InvitePassCode", c.invitePassCode);
    r.string("PayUrlWX", c.payUrlWX);
    r.string("PayUrlOther", c.payUrlOther);
    c.newFunctionList = readNewFunctionList(r.array("NewFunctionList"));
    r.string("CommentLink", c.commentLink);
    r.integer("GPT4Fee", c.gpt4Fee);
    r.real("StreamFee", c.streamFee);
    r.integer("SystemMessageVersion", c.systemMessageVersion);
    r.integer("StreamUsedMaxTokenLimitGPT35", c.streamUsedMaxTokenLimitGPT35);
    r.integer("StreamUsedMaxTokenLimitGPT4", c.streamUsedMaxTokenLimitGPT4);
    c.newOpenAiConfig = readOpenAiConfig(r.object("NewOpenAiConfig"));
    // The top-level reader goes along for the security proxies, which lie outside the nested
    // object.
    c.networkParam = readNetworkParam(r.object("NetworkParam"), r, _defaults.networkParam);
    c.limitParam = readLimitParam(r.object("LimitParam"));
    r.real("Gpt4StreamFee", c.gpt4StreamFee);
    r.real("Gpt35StreamFee", c.gpt35StreamFee);
    c.autoCodeParam = readAutoCodeParam(r.object("AutoCodeParam"), _defaults.autoCodeParam);
    return c;
}

// Catches rejections only; other exceptions pass through. On an empty result the caller keeps
// using inForce, which was only read.
std::optional<GlobalRemoteConfig> RemoteConfigDecoder::tryApply(const GlobalRemoteConfig &inForce,
                                                                const QString &document) const {
    try {
        return apply(inForce, document);
    } catch (const RemoteConfigRejected &e) {
        qCWarning(lcAppConfig).noquote() << "remote config rejected, the record in force stays:" << e.what();
        return std::nullopt;
    }
}
