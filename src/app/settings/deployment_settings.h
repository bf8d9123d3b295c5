#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "utils/salsa20_cipher.h"

// Every value that a deployment of the product sets rather than the code: hosts of the external
// services, identifiers, keys of the analytics service, the cipher key of the preference store.
// Built-in defaults point at the local demo stack (xingyu-devstack) on 127.0.0.1, so a fresh
// machine runs without any file. JSON keys are the field names; config/deployment.example.json
// documents each one.
struct DeploymentSettings {
    // The chat-completions proxies and the web search.
    QString proxyUrl = QStringLiteral("http://127.0.0.1:38101");          // default proxy server
    QString securityProxyUrl = QStringLiteral("http://127.0.0.1:38102");  // default security proxy
    QString webSearchUrl = QStringLiteral("http://127.0.0.1:38103");      // default web-search server
    // Endpoints whose host ends in one of these get the product's system prompt.
    QString ownHostSuffix = QStringLiteral("xingyu.local");
    QString relayHostSuffix = QStringLiteral("xingyu-relay.local");
    // Removed from every failure notice, so users never see the service's host names.
    QString serviceDomainSuffix = QStringLiteral(".xingyu.local");
    // Model names. Checked 2027-01-02 against the public service's deprecation list
    // (developers.openai.com/api/docs/deprecations) and the model pages of its hosts: the GPT-5.6
    // models are active without a shutdown date. gpt-3.5-turbo-instruct is the model the legacy
    // completions endpoint names as the InstructGPT models' replacement; the shutdown lists seen
    // that day name gpt-3.5-turbo and its snapshots but not it. A deployment sets its own when the
    // service retires one. The remote system messages ("gpt_model_name") override the chat models.
    QString chatModel = QStringLiteral("gpt-5.6-terra");
    QString chatBigModel = QStringLiteral("gpt-5.6-terra");  // for long contexts
    QString gpt4Model = QStringLiteral("gpt-5.6-sol");
    QString gpt4BigModel = QStringLiteral("gpt-5.6-sol");
    QString keyTestModel = QStringLiteral("gpt-3.5-turbo-instruct");  // model of the private-key test

    // The Appwrite backend.
    QString backendEndpoint = QStringLiteral("http://127.0.0.1:38104/v1");
    QString projectId = QStringLiteral("xingyudemoproject000");
    QString mailSuffix = QStringLiteral("$@xingyu.local");
    QString redeemFunctionId = QStringLiteral("64a1c0de0000000000a1");
    QString changePasswordFunctionId = QStringLiteral("64a1c0de0000000000a2");
    QString smsFunctionId = QStringLiteral("64a1c0de0000000000a3");
    QString deleteUserFunctionId = QStringLiteral("64a1c0de0000000000a4");
    QString inviteCodeCheckFunctionId = QStringLiteral("64a1c0de0000000000a5");
    // Default pass code of the invitation step until the remote configuration supplies its own.
    QString invitePassCode = QStringLiteral("Qv8nTr3x");  // secret: never logged

    // The LeanCloud-style fallback store of the configuration document.
    QString fallbackStoreEndpoint = QStringLiteral("http://127.0.0.1:38105");
    QString fallbackStoreAppId = QStringLiteral("xingyu-demo-app-id");
    QString fallbackStoreAppKey = QStringLiteral("xingyu-demo-app-key");  // secret: never logged

    // Object storage host used by the demo stack (the real bucket comes with the credentials).
    QString objectStorageEndpoint = QStringLiteral("http://127.0.0.1:38106");

    // Pages and pictures of the maker's server.
    QString officialWebsite = QStringLiteral("http://127.0.0.1:38107/");
    QString feedbackPage = QStringLiteral("http://127.0.0.1:38107/feedback");
    QString payUrlWX = QStringLiteral("http://127.0.0.1:38107/static/pay_wx.png");
    QString payUrlOther = QStringLiteral("http://127.0.0.1:38107/static/pay_other.png");
    QString shareBaseUrl = QStringLiteral("http://127.0.0.1:38107/share/");
    QString shareTitleDefaultImageUrl = QStringLiteral("http://127.0.0.1:38107/static/share_title.png");
    QString guildImageUrl = QStringLiteral("http://127.0.0.1:38107/static/guide.png");
    QString autoCodeExampleLink = QStringLiteral("http://127.0.0.1:38107/static/ravo_intro.mp4");
    // The PyScript runtime that generated Python pages load (its public distribution, latest release).
    QString pyscriptCssUrl = QStringLiteral("https://pyscript.net/latest/pyscript.css");
    QString pyscriptJsUrl = QStringLiteral("https://pyscript.net/latest/pyscript.js");

    // The analytics service (Android and iOS only): two 24-hex-digit application keys.
    QString analyticsAndroidKey = QStringLiteral("000000000000000000000000");
    QString analyticsIosKey = QStringLiteral("000000000000000000000000");

    // Salsa20 key (32 bytes) and vector (8 bytes) of the preference store, as hexadecimal text.
    QString salsa20KeyHex = QStringLiteral("7869616e677975206c6f63616c206b657920666f722070726566732121212121");
    QString salsa20IvHex = QStringLiteral("78696e6779752121");

    // Where these settings came from (not JSON fields): the file read, "" for the built-in defaults,
    // and the file looked for when none is named (deployment.json in the configuration folder).
    QString file;
    QString standardFile;
    bool builtIn() const { return file.isEmpty(); }

    // Reads a settings file over the defaults; an absent field keeps its default. Throws
    // DeploymentSettingsError naming the file and the field on unreadable JSON, a wrong type, an
    // unknown field (keys starting with "_" are documentation and ignored), a URL that is not
    // http(s) or a Salsa20 key/vector of the wrong length.
    static DeploymentSettings fromJsonFile(const QString &path);
    static DeploymentSettings fromJson(const QJsonObject &json, const QString &origin);
    QJsonObject toJson() const;
    // toJson() with the secret fields replaced, for log lines and diagnostics.
    QJsonObject toRedactedJson() const;
    void validate(const QString &origin) const;  // throws DeploymentSettingsError

    static QStringList fieldNames();
    static bool isSecretField(const QString &name);

    // The file to read: explicit (--deployment), else XINGYU_DEPLOYMENT, else deployment.json in
    // the configuration folder when it exists; "" means built-in defaults.
    static QString locate(const QString &explicitPath, const QString &configDir);
    // locate() and read: the file's settings, or the built-in defaults when there is none.
    static DeploymentSettings load(const QString &explicitPath, const QString &configDir);

    // The cipher of the preference store with this deployment's key and vector.
    Salsa20Cipher cipher() const;
};

class DeploymentSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
