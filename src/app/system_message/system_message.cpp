/*
 * Keeps the list of system messages in memory and answers lookups for tips, error texts, wording
 * overrides, model names and help items. A lookup filters the list by platform, app version, type
 * and question text, and the random variants then draw one match. When nothing matches or the
 * lookup throws, the caller gets its default text or nullopt. initLocalSystemMessageNow loads the
 * list from the preferences, refreshing the stored copy when the built-in version is higher.
 * Before that, a single blank catch-all entry is in force.
 */
#include "app/system_message/system_message.h"

#include "app/globals.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "utils/version_check.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcAppSystemMessage, "xingyu.app.system_message")

const char *const kMemberNames[] = {"question", "answer",  "minAppVersionString", "maxAppVersionString",
                                    "type",     "platform"};

// Only the empty string and exactly "0" leave a bound open; other text goes to the version
// comparison.
bool noBound(const QString &version) {
    return version.isEmpty() || version == QLatin1String("0");
}

// Every condition must hold. Platform and type are substring tests on "|"-joined names, so
// "question" matches "hint|question", and "all" matches whatever is asked for. An empty
// questionContains accepts every question.
bool matches(const SystemMessage &m, const QString &os, const QString &version, const QString &type,
             const QString &questionContains) {
    if (m.platform != QLatin1String("all") && !m.platform.contains(os)) return false;
    if (m.type != QLatin1String("all") && !m.type.contains(type)) return false;
    // The running version is the second argument for the lower bound and the first for the upper
    // one, so a single comparison function serves both.
    if (!noBound(m.minAppVersionString) && !xingyu::isNewerVersion(m.minAppVersionString, version)) {
        return false;
    }
    if (!noBound(m.maxAppVersionString) && !xingyu::isNewerVersion(version, m.maxAppVersionString)) {
        return false;
    }
    return questionContains.isEmpty() || m.question.contains(questionContains);
}

// Built on first use, so it doesn't depend on the initialization order of other static objects.
// The mutable reference stays inside this file, and replacement goes through the setters below.
QList<SystemMessage> &inForce() {
    static QList<SystemMessage> list = initialSystemMessageList();
    return list;
}

// One match of type (and key) drawn uniformly; none without a match or on any failure.
std::optional<SystemMessage> drawOne(const PlatformInfo &platform, Random &random, const char *type,
                                     const QString &key) {
    try {
        const QList<SystemMessage> found = getValidSystemMessage(platform, QLatin1String(type), key);
        qCDebug(lcAppSystemMessage).noquote() << "system message" << type << key << "matches:" << found.size();
        // Must come before the draw: an empty list has no valid index to pick.
        if (found.isEmpty()) return std::nullopt;
        return found.at(random.nextInt(int(found.size())));
    } catch (const std::exception &e) {
        qCWarning(lcAppSystemMessage).noquote()
            << "a tip or message could not be looked up, the default text is shown:" << type << key << e.what();
        return std::nullopt;
    } catch (...) {
        qCWarning(lcAppSystemMessage).noquote()
            << "a tip or message could not be looked up, the default text is shown:" << type << key;
        return std::nullopt;
    }
}

}  // namespace

QJsonObject SystemMessage::toJson() const {
    return QJsonObject{
        {QStringLiteral("question"), question},
        {QStringLiteral("answer"), answer},
        {QStringLiteral("minAppVersionString"), minAppVersionString},
        {QStringLiteral("maxAppVersionString"), maxAppVersionString},
        {QStringLiteral("type"), type},
        {QStringLiteral("platform"), platform},
    };
}

// kMemberNames lists the names in the struct's field order, so values can be passed on by
// position. Reordering one without the other would put texts in the wrong fields without an error.
// An empty string is accepted; null, a number or a missing member throws.
SystemMessage SystemMessage::fromJson(const QJsonObject &json) {
    QString values[6];
    for (int i = 0; i < 6; ++i) {
        const QJsonValue value = json.value(QLatin1String(kMemberNames[i]));
        if (!value.isString()) {
            throw SystemMessageFormatError(std::string("system message member \"") + kMemberNames[i] +
                                           "\" is missing or not a string");
        }
        values[i] = value.toString();
    }
    return SystemMessage{values[0], values[1], values[2], values[3], values[4], values[5]};
}

// A single bad entry throws and discards the whole result, so callers never receive a partly read
// list.
QList<SystemMessage> SystemMessage::listFromJson(const QJsonArray &array) {
    QList<SystemMessage> list;
    list.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isObject()) throw SystemMessageFormatError("system message entry is not an object");
        list << fromJson(value.toObject());
    }
    return list;
}

QJsonArray SystemMessage::listToJson(const QList<SystemMessage> &list) {
    QJsonArray array;
    for (const auto &message : list) array.append(message.toJson());
    return array;
}

QList<SystemMessage> SystemMessage::listFromJsonText(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // The array test is needed besides the parse error, since an object at the top level is valid
    // JSON too.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        throw SystemMessageFormatError("system message list is not a JSON array: " + error.errorString().toStdString());
    }
    return listFromJson(doc.array());
}

// The one entry passes every platform, version and type test. With an empty key, as in
// randomOneHint, it is drawn and gives a message with blank texts, not nullopt. With a key it
// fails, because its empty question can't contain the key, and the default text is used.
QList<SystemMessage> initialSystemMessageList() {
    const QString zero = QStringLiteral("0");
    const QString all = QStringLiteral("all");
    return {SystemMessage{QString(), QString(), zero, zero, all, all}};
}

const QList<SystemMessage> &systemMessageList() {
    return inForce();
}
void setSystemMessageList(QList<SystemMessage> list) {
    inForce() = std::move(list);
}
void resetSystemMessageList() {
    inForce() = initialSystemMessageList();
}

QList<SystemMessage> getValidSystemMessage(const PlatformInfo &platform, const QString &type,
                                           const QString &questionContains) {
    // The copy shares its data with the original, so it costs little, and replacing the list in
    // force doesn't affect it.
    const QList<SystemMessage> list = systemMessageList();  // one consistent list per lookup
    const QString os = platform.os();
    const QString version = appVersion();
    QList<SystemMessage> found;
    for (const auto &message : list) {
        if (matches(message, os, version, type, questionContains)) found << message;
    }
    return found;
}

QString randomOneCopywritingMessage(const PlatformInfo &platform, Random &random, const QString &key,
                                    const QString &defaultText) {
    const auto drawn = drawOne(platform, random, "copywriting", key);
    return drawn ? drawn->answer : defaultText;
}

// Fills up to two "xxxxx" markers, from left to right. "a xxxxx b xxxxx" with "3" and "5" becomes
// "a 3 b xxxxx" and then "a 3 b 5". With one marker replace2 goes unused, and a third marker would
// stay in the text.
QString randomOneCopywritingMessageP(const PlatformInfo &platform, Random &random, const QString &key,
                                     const QString &templateText, const QString &replace1, const QString &replace2) {
    const auto drawn = drawOne(platform, random, "copywriting", key);
    QString text = drawn ? drawn->answer : templateText;
    const QString marker = QStringLiteral("xxxxx");
    qsizetype at = text.indexOf(marker);
    if (at < 0) return text;
    text.replace(at, marker.size(), replace1);
    // "the next" marker: one brought in by replace1 itself is left alone
    at = text.indexOf(marker, at + replace1.size());
    if (at >= 0) text.replace(at, marker.size(), replace2);
    return text;
}

QString randomOneErrorMessage(const PlatformInfo &platform, Random &random, const QString &key,
                              const QString &defaultText) {
    const auto drawn = drawOne(platform, random, "error", key);
    return drawn ? drawn->answer : defaultText;
}

// Lets the caller tell "no match" from a message that was found, where the variant above hides the
// difference behind its default.
std::optional<SystemMessage> randomOneErrorMessageNoDefault(const PlatformInfo &platform, Random &random,
                                                            const QString &key) {
    return drawOne(platform, random, "error", key);
}

// The default applies only when no entry is drawn. An entry with an empty answer gives an empty
// name.
QString getModelName(const PlatformInfo &platform, Random &random, const QString &key, const QString &defaultName) {
    const auto drawn = drawOne(platform, random, "gpt_model_name", key);
    return drawn ? drawn->answer : defaultName;
}

// The empty key accepts every question, so the draw covers all hints valid for this platform and
// version.
std::optional<SystemMessage> randomOneHint(const PlatformInfo &platform, Random &random) {
    return drawOne(platform, random, "hint", {});
}
std::optional<SystemMessage> randomOneHintEnd(const PlatformInfo &platform, Random &random) {
    return drawOne(platform, random, "hi_end", {});
}
std::optional<SystemMessage> randomOneMessageHead(const PlatformInfo &platform, Random &random) {
    return drawOne(platform, random, "message_head", {});
}
std::optional<SystemMessage> randomOneMessageEnd(const PlatformInfo &platform, Random &random) {
    return drawOne(platform, random, "message_end", {});
}

// Asks for both types per message but adds it at most once. The last QAData value is true only for
// a prompt that isn't also a question. If something throws, the items gathered so far are
// returned.
QList<QAData> helpQAData(const PlatformInfo &platform) {
    QList<QAData> items;
    try {
        const QString os = platform.os();
        const QString version = appVersion();
        for (const auto &m : systemMessageList()) {
            // matches() would accept type "all" for both lookups, so it has to be skipped
            // beforehand.
            if (m.type == QLatin1String("all")) continue;  // the empty start entry is no help item
            const bool question = matches(m, os, version, QStringLiteral("question"), {});
            const bool prompt = matches(m, os, version, QStringLiteral("prompt"), {});
            if (question || prompt) items << QAData{m.question, m.answer, !question};
        }
    } catch (const std::exception &e) {
        qCWarning(lcAppSystemMessage) << "the help list could not be built:" << e.what();
    }
    return items;
}

void initLocalSystemMessageNow(Preferences &sp, const DeploymentSettings &deployment) {
    const QString key = QLatin1String(kSystemMessageKey);
    const QString versionKey = QLatin1String(kSystemMessageVersionKey);
    // A profile without a stored version reads as 0. With a constant of 13, a stored 12 is
    // overwritten by the built-in list, while a stored 13 keeps its text.
    if (sp.getInt(versionKey, 0) < kLocalSystemMessageVersion) {
        sp.setInt(versionKey, kLocalSystemMessageVersion);
        sp.setString(key, builtInSystemMessageJson(deployment));
    }
    // The fallback covers a current version whose text is absent; the built-in list is then used
    // without being stored.
    const QString text = sp.contains(key) ? sp.getString(key) : builtInSystemMessageJson(deployment);
    // Decoded whole before the list is replaced: a malformed text leaves the list in force.
    setSystemMessageList(SystemMessage::listFromJsonText(text));
}

// Awaits nothing, so the list is in force once the body has run. Both pointers are dereferenced
// unchecked and must not be null.
QCoro::Task<> initLocalSystemMessage(Preferences *sp, const DeploymentSettings *deployment) {
    initLocalSystemMessageNow(*sp, *deployment);
    co_return;
}

// Replaces the list in memory only. The preferences keep their text, so a later
// initLocalSystemMessageNow brings the stored list back.
void fillSystemMessage(QList<SystemMessage> list) {
    setSystemMessageList(std::move(list));
}
