#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

class PlatformInfo;
class Preferences;
class Random;
struct DeploymentSettings;

// One typed text of the system-message list: a tip, a help question, a prompt, an error text, a
// model name or a copywriting override, limited to platforms and an exclusive version window.
struct SystemMessage {
    QString question;
    QString answer;
    QString minAppVersionString;  // "" or "0": no lower bound
    QString maxAppVersionString;  // "" or "0": no upper bound
    QString type;                 // type names joined with "|", or "all"
    QString platform;             // os names joined with "|", or "all"

    QJsonObject toJson() const;
    // All six members are required strings; throws SystemMessageFormatError otherwise.
    static SystemMessage fromJson(const QJsonObject &json);
    static QList<SystemMessage> listFromJson(const QJsonArray &array);
    static QJsonArray listToJson(const QList<SystemMessage> &list);
    // A JSON array text; throws SystemMessageFormatError on unreadable text or a bad entry.
    static QList<SystemMessage> listFromJsonText(const QString &text);

    bool operator==(const SystemMessage &) const = default;
};

class SystemMessageFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An item of the help panel: "question" entries have isPrompt false, "prompt" entries true.
struct QAData {
    QString question;
    QString answer;
    bool isPrompt = false;

    bool operator==(const QAData &) const = default;
};

// Version of the built-in list and the preference keys it is stored under.
inline constexpr int kLocalSystemMessageVersion = 13;
inline constexpr const char *kSystemMessageKey = "systemMessageKey";
inline constexpr const char *kSystemMessageVersionKey = "systemMessageVersionKey";

// The built-in list (54 entries, in order) and its JSON text; texts name the deployment's website.
QList<SystemMessage> builtInSystemMessages(const DeploymentSettings &deployment);
QString builtInSystemMessageJson(const DeploymentSettings &deployment);

// The in-memory list at process start: one empty entry of type and platform "all". The list in
// force is systemMessageList() (globals.h).
QList<SystemMessage> initialSystemMessageList();

// The lookups read the list in force and the running app version besides their arguments.

// Entries of the list that apply to the platform and the app version, whose type contains type (or
// is "all") and whose question contains questionContains; list order kept.
QList<SystemMessage> getValidSystemMessage(const PlatformInfo &platform, const QString &type,
                                           const QString &questionContains = {});

// The draws: one match drawn uniformly with random. None of them throws.
QString randomOneCopywritingMessage(const PlatformInfo &platform, Random &random, const QString &key,
                                    const QString &defaultText);
// The drawn answer (or template without a match) with its first "xxxxx" replaced by replace1 and
// the next by replace2.
QString randomOneCopywritingMessageP(const PlatformInfo &platform, Random &random, const QString &key,
                                     const QString &templateText, const QString &replace1,
                                     const QString &replace2 = {});
QString randomOneErrorMessage(const PlatformInfo &platform, Random &random, const QString &key,
                              const QString &defaultText);
std::optional<SystemMessage> randomOneErrorMessageNoDefault(const PlatformInfo &platform, Random &random,
                                                            const QString &key);
QString getModelName(const PlatformInfo &platform, Random &random, const QString &key, const QString &defaultName);
std::optional<SystemMessage> randomOneHint(const PlatformInfo &platform, Random &random);
std::optional<SystemMessage> randomOneHintEnd(const PlatformInfo &platform, Random &random);
std::optional<SystemMessage> randomOneMessageHead(const PlatformInfo &platform, Random &random);
std::optional<SystemMessage> randomOneMessageEnd(const PlatformInfo &platform, Random &random);

// Help panel items: matching "question" and "prompt" entries, in list order.
QList<QAData> helpQAData(const PlatformInfo &platform);

// At each configuration load: store the built-in list when the stored version is below 13, then
// read "systemMessageKey" into the in-memory list. A malformed stored list leaves the list as it
// was and throws SystemMessageFormatError (the load ends).
QCoro::Task<> initLocalSystemMessage(Preferences *sp, const DeploymentSettings *deployment);
void initLocalSystemMessageNow(Preferences &sp, const DeploymentSettings &deployment);

// Replaces the in-memory list with a remote one.
void fillSystemMessage(QList<SystemMessage> list);
