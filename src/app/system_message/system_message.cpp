#include "app/system_message/system_message.h"

#include "app/app_log.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"

#include <QJsonDocument>
#include <exception>

namespace {

const char *const kMemberNames[] = {"question", "answer",  "minAppVersionString", "maxAppVersionString",
                                    "type",     "platform"};

bool noBound(const QString &version) {
    return version.isEmpty() || version == QLatin1String("0");
}

bool matches(const SystemMessage &m, const QString &os, const QString &version, const QString &type,
             const QString &questionContains) {
    if (m.platform != QLatin1String("all") && !m.platform.contains(os)) return false;
    if (m.type != QLatin1String("all") && !m.type.contains(type)) return false;
    if (!noBound(m.minAppVersionString) && !GlobalRemoteConfig::checkVersion(m.minAppVersionString, version)) {
        return false;
    }
    if (!noBound(m.maxAppVersionString) && !GlobalRemoteConfig::checkVersion(version, m.maxAppVersionString)) {
        return false;
    }
    return questionContains.isEmpty() || m.question.contains(questionContains);
}

// One match of type (and key) drawn uniformly; none without a match or on any failure.
std::optional<SystemMessage> drawOne(const char *type, const QString &key) {
    try {
        const QList<SystemMessage> found = getValidSystemMessage(QLatin1String(type), key);
        qCDebug(lcApp).noquote() << "system message" << type << key << "matches:" << found.size();
        if (found.isEmpty()) return std::nullopt;
        return found.at(appRandom().nextInt(int(found.size())));
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << "system message lookup failed:" << type << key << e.what();
        return std::nullopt;
    } catch (...) {
        qCWarning(lcApp).noquote() << "system message lookup failed:" << type << key;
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
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        throw SystemMessageFormatError("system message list is not a JSON array: " + error.errorString().toStdString());
    }
    return listFromJson(doc.array());
}

QList<SystemMessage> initialSystemMessageList() {
    const QString zero = QStringLiteral("0");
    const QString all = QStringLiteral("all");
    return {SystemMessage{QString(), QString(), zero, zero, all, all}};
}

QList<SystemMessage> getValidSystemMessage(const QString &type, const QString &questionContains) {
    const QList<SystemMessage> list = systemMessageList();  // one consistent list per lookup
    const QString os = appPlatform().os();
    const QString version = appVersion();
    QList<SystemMessage> found;
    for (const auto &message : list) {
        if (matches(message, os, version, type, questionContains)) found << message;
    }
    return found;
}

QString randomOneCopywritingMessage(const QString &key, const QString &defaultText) {
    const auto drawn = drawOne("copywriting", key);
    return drawn ? drawn->answer : defaultText;
}

QString randomOneCopywritingMessageP(const QString &key, const QString &templateText, const QString &replace1,
                                     const QString &replace2) {
    const auto drawn = drawOne("copywriting", key);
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

QString randomOneErrorMessage(const QString &key, const QString &defaultText) {
    const auto drawn = drawOne("error", key);
    return drawn ? drawn->answer : defaultText;
}

std::optional<SystemMessage> randomOneErrorMessageNoDefault(const QString &key) {
    return drawOne("error", key);
}

QString getModelName(const QString &key, const QString &defaultName) {
    const auto drawn = drawOne("gpt_model_name", key);
    return drawn ? drawn->answer : defaultName;
}

std::optional<SystemMessage> randomOneHint() {
    return drawOne("hint", {});
}
std::optional<SystemMessage> randomOneHintEnd() {
    return drawOne("hi_end", {});
}
std::optional<SystemMessage> randomOneMessageHead() {
    return drawOne("message_head", {});
}
std::optional<SystemMessage> randomOneMessageEnd() {
    return drawOne("message_end", {});
}

QList<QAData> helpQAData() {
    QList<QAData> items;
    try {
        const QString os = appPlatform().os();
        const QString version = appVersion();
        for (const auto &m : systemMessageList()) {
            if (m.type == QLatin1String("all")) continue;  // the empty start entry is no help item
            const bool question = matches(m, os, version, QStringLiteral("question"), {});
            const bool prompt = matches(m, os, version, QStringLiteral("prompt"), {});
            if (question || prompt) items << QAData{m.question, m.answer, !question};
        }
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "help items failed:" << e.what();
    }
    return items;
}

void initLocalSystemMessageNow(Preferences &sp) {
    const QString key = QLatin1String(kSystemMessageKey);
    const QString versionKey = QLatin1String(kSystemMessageVersionKey);
    if (sp.getInt(versionKey, 0) < kLocalSystemMessageVersion) {
        sp.setInt(versionKey, kLocalSystemMessageVersion);
        sp.setString(key, builtInSystemMessageJson());
    }
    const QString text = sp.contains(key) ? sp.getString(key) : builtInSystemMessageJson();
    // Decoded whole before the list is replaced: a malformed text leaves the list in force.
    setSystemMessageList(SystemMessage::listFromJsonText(text));
}

QCoro::Task<> initLocalSystemMessage(Preferences *sp) {
    initLocalSystemMessageNow(*sp);
    co_return;
}

void fillSystemMessage(QList<SystemMessage> list) {
    setSystemMessageList(std::move(list));
}
