/*
 * Turns a JSON file into checked settings, driven by one table that ties each JSON key to a struct
 * member, a format and a secrecy flag. load() picks the path through locate(), and fromJsonFile()
 * parses the file and passes its object to fromJson(), which starts from the defaults, overwrites
 * the fields present and validates the whole result before returning it. Problems in the file
 * surface as a DeploymentSettingsError thrown by fail(), so a caller gets complete settings or
 * none. The same table drives writing back to JSON and hiding secrets.
 */
#include "app/settings/deployment_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <optional>

#include "utils/salsa20_cipher.h"

namespace {

Q_LOGGING_CATEGORY(lcDeployment, "xingyu.app.deployment")

enum class Kind { Text, Url, Hex32, Hex8 };

// Pairs a JSON key with a pointer to member, so one loop can read or write any field of a given
// settings object. A field added to the struct but not to the table is neither loaded, checked nor
// written.
struct Field {
    const char *name;
    QString DeploymentSettings::*member;
    Kind kind;
    bool secret;
};

using S = DeploymentSettings;
// The one list of fields: reading, writing, validation and redaction all follow it.
const Field kFields[] = {
    {"proxyUrl", &S::proxyUrl, Kind::Url, false},
    {"securityProxyUrl", &S::securityProxyUrl, Kind::Url, false},
    {"webSearchUrl", &S::webSearchUrl, Kind::Url, false},
    {"ownHostSuffix", &S::ownHostSuffix, Kind::Text, false},
    {"relayHostSuffix", &S::relayHostSuffix, Kind::Text, false},
    {"serviceDomainSuffix", &S::serviceDomainSuffix, Kind::Text, false},
    {"chatModel", &S::chatModel, Kind::Text, false},
    {"chatBigModel", &S::chatBigModel, Kind::Text, false},
    {"gpt4Model", &S::gpt4Model, Kind::Text, false},
    {"gpt4BigModel", &S::gpt4BigModel, Kind::Text, false},
    {"keyTestModel", &S::keyTestModel, Kind::Text, false},
    {"backendEndpoint", &S::backendEndpoint, Kind::Url, false},
    {"projectId", &S::projectId, Kind::Text, false},
    {"mailSuffix", &S::mailSuffix, Kind::Text, false},
    {"redeemFunctionId", &S::redeemFunctionId, Kind::Text, false},
    {"changePasswordFunctionId", &S::changePasswordFunctionId, Kind::Text, false},
    {"smsFunctionId", &S::smsFunctionId, Kind::Text, false},
    {"deleteUserFunctionId", &S::deleteUserFunctionId, Kind::Text, false},
    {"inviteCodeCheckFunctionId", &S::inviteCodeCheckFunctionId, Kind::Text, false},
    {"invitePassCode", &S::invitePassCode, Kind::Text, true},
    {"fallbackStoreEndpoint", &S::fallbackStoreEndpoint, Kind::Url, false},
    {"fallbackStoreAppId", &S::fallbackStoreAppId, Kind::Text, false},
    {"fallbackStoreAppKey", &S::fallbackStoreAppKey, Kind::Text, true},
    {"objectStorageEndpoint", &S::objectStorageEndpoint, Kind::Url, false},
    {"officialWebsite", &S::officialWebsite, Kind::Url, false},
    {"feedbackPage", &S::feedbackPage, Kind::Url, false},
    {"payUrlWX", &S::payUrlWX, Kind::Url, false},
    {"payUrlOther", &S::payUrlOther, Kind::Url, false},
    {"shareBaseUrl", &S::shareBaseUrl, Kind::Url, false},
    {"shareTitleDefaultImageUrl", &S::shareTitleDefaultImageUrl, Kind::Url, false},
    {"guildImageUrl", &S::guildImageUrl, Kind::Url, false},
    {"autoCodeExampleLink", &S::autoCodeExampleLink, Kind::Url, false},
    {"pyscriptCssUrl", &S::pyscriptCssUrl, Kind::Url, false},
    {"pyscriptJsUrl", &S::pyscriptJsUrl, Kind::Url, false},
    {"analyticsAndroidKey", &S::analyticsAndroidKey, Kind::Text, true},
    {"analyticsIosKey", &S::analyticsIosKey, Kind::Text, true},
    {"salsa20KeyHex", &S::salsa20KeyHex, Kind::Hex32, true},
    {"salsa20IvHex", &S::salsa20IvHex, Kind::Hex8, true},
};

// The match is exact and case-sensitive: "proxyURL" does not find "proxyUrl". The result points
// into the static table, so it stays valid for the life of the process; nullptr means no such
// field.
const Field *findField(const QString &name) {
    for (const Field &field : kFields) {
        if (name == QLatin1String(field.name)) return &field;
    }
    return nullptr;
}

[[noreturn]] void fail(const QString &origin, const QString &text) {
    // Both texts go into one arg() call, so a "%1" or "%2" inside a file path is left as it is and
    // not taken for a placeholder.
    throw DeploymentSettingsError(QStringLiteral("%1: %2").arg(origin, text).toStdString());
}

bool isHex(const QString &text, int bytes) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]*$"));
    // Each byte takes two digits, so 32 bytes need a text of 64 characters. The pattern alone
    // would accept an empty text; the length comparison rules that out.
    return text.size() == qsizetype(bytes) * 2 && hex.match(text).hasMatch();
}

// Checks one value against its kind. Messages never quote the value: some fields are secrets.
void check(const Field &field, const QString &value, const QString &origin) {
    const QString name = QLatin1String(field.name);
    switch (field.kind) {
        case Kind::Text:
            // Any text passes, even an empty one, so "" in the file replaces a default.
            return;
        case Kind::Url: {
            // Strict mode rejects malformed input that the default tolerant mode would try to
            // repair. The host test catches a forgotten scheme: "localhost:38101" parses with
            // "localhost" as its scheme and no host, so it is refused.
            const QUrl url(value, QUrl::StrictMode);
            const QString scheme = url.scheme();
            if (!url.isValid() || url.host().isEmpty() ||
                (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
                fail(origin, QStringLiteral("field \"%1\" must be an absolute http or https URL").arg(name));
            }
            return;
        }
        case Kind::Hex32:
            if (!isHex(value, 32))
                fail(origin, QStringLiteral("field \"%1\" must be 64 hexadecimal digits (32 bytes)").arg(name));
            return;
        case Kind::Hex8:
            if (!isHex(value, 8))
                fail(origin, QStringLiteral("field \"%1\" must be 16 hexadecimal digits (8 bytes)").arg(name));
            return;
    }
}

}  // namespace

DeploymentSettings DeploymentSettings::fromJsonFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        fail(path, QStringLiteral("not valid JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    }
    // An array would otherwise yield an empty object from object(), and the defaults would be used
    // as if the file had been read.
    if (!document.isObject()) fail(path, QStringLiteral("the top level must be a JSON object"));
    return fromJson(document.object(), path);
}

DeploymentSettings DeploymentSettings::fromJson(const QJsonObject &json, const QString &origin) {
    DeploymentSettings settings;
    QStringList unknown;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        // Skipped ahead of the lookup and the type test, so a note under such a key may be of any
        // JSON type, for example an array of lines.
        if (it.key().startsWith(QLatin1Char('_'))) continue;  // documentation, comments
        const Field *field = findField(it.key());
        if (!field) {
            // Collected and reported together after the loop, so one run shows every unknown name;
            // a wrong type, in contrast, stops at the first.
            unknown << QStringLiteral("\"%1\"").arg(it.key());
            continue;
        }
        // toString() gives an empty string for a number, boolean or null, which would silently
        // wipe the default.
        if (!it.value().isString()) fail(origin, QStringLiteral("field \"%1\" must be a string").arg(it.key()));
        settings.*(field->member) = it.value().toString();
    }
    // A misspelt name would otherwise leave its field at the default without a word.
    if (!unknown.isEmpty()) {
        fail(origin,
             QStringLiteral("unknown field%1 %2")
                 .arg(unknown.size() > 1 ? QStringLiteral("s") : QString(), unknown.join(QStringLiteral(", "))));
    }
    // Runs after all assignments and covers the defaults too, not just the fields named in the
    // file.
    settings.validate(origin);
    return settings;
}

void DeploymentSettings::validate(const QString &origin) const {
    for (const Field &field : kFields) check(field, this->*(field.member), origin);
}

QJsonObject DeploymentSettings::toJson() const {
    QJsonObject json;
    // The file and standardFile members are not in the table and so stay out of the JSON;
    // fromJson() would reject them as unknown fields.
    for (const Field &field : kFields) json.insert(QLatin1String(field.name), this->*(field.member));
    return json;
}

QJsonObject DeploymentSettings::toRedactedJson() const {
    QJsonObject json = toJson();
    for (const Field &field : kFields) {
        // insert() overwrites the value already under that key. The marker appears even when the
        // secret is empty, so the output does not tell whether one is set.
        if (field.secret) json.insert(QLatin1String(field.name), QStringLiteral("<hidden>"));
    }
    return json;
}

QStringList DeploymentSettings::fieldNames() {
    QStringList names;
    for (const Field &field : kFields) names << QLatin1String(field.name);
    return names;
}

bool DeploymentSettings::isSecretField(const QString &name) {
    const Field *field = findField(name);
    // An unknown name also gives false, so false alone does not prove that the name is a field.
    return field && field->secret;
}

QString DeploymentSettings::locate(const QString &explicitPath, const QString &configDir) {
    // Neither this path nor the one from the environment is tested for existence: if it is wrong,
    // load() throws on opening it instead of falling back to the defaults. Only deployment.json in
    // the configuration folder is optional.
    if (!explicitPath.isEmpty()) return explicitPath;
    QString fromEnv = qEnvironmentVariable("XINGYU_DEPLOYMENT");
    if (!fromEnv.isEmpty()) return fromEnv;
    if (configDir.isEmpty()) return {};
    const QString inConfig = QDir(configDir).filePath(QStringLiteral("deployment.json"));
    return QFile::exists(inConfig) ? inConfig : QString();
}

DeploymentSettings DeploymentSettings::load(const QString &explicitPath, const QString &configDir) {
    const QString path = locate(explicitPath, configDir);
    DeploymentSettings settings;
    if (path.isEmpty()) {
        qCInfo(lcDeployment, "deployment settings: built-in defaults (local demo stack)");
    } else {
        qCInfo(lcDeployment, "deployment settings: %s", qUtf8Printable(QDir::toNativeSeparators(path)));
        settings = fromJsonFile(path);
        // Must follow the assignment above, which replaces the whole struct, this member included.
        // A non-empty value is what makes builtIn() false.
        settings.file = QFileInfo(path).absoluteFilePath();
    }
    if (!configDir.isEmpty()) settings.standardFile = QDir(configDir).filePath(QStringLiteral("deployment.json"));
    return settings;
}

Salsa20Cipher DeploymentSettings::cipher() const {
    // Decodes the text on each call: 64 digits become the 32-byte key and 16 digits the 8-byte
    // vector. Settings changed by hand need validate() first, because fromHex() skips invalid
    // characters without reporting them.
    return Salsa20Cipher(QByteArray::fromHex(salsa20KeyHex.toLatin1()), QByteArray::fromHex(salsa20IvHex.toLatin1()));
}
