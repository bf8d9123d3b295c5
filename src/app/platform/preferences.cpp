#include "app/platform/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include "app/platform/platform_log.h"
#include "utils/endpoint_address.h"
#include "utils/save_file.h"

QString MemoryPreferences::getString(const QString &key, const QString &fallback) const {
    const QJsonValue value = _values.value(key);
    return value.isString() ? value.toString() : fallback;
}

qint64 MemoryPreferences::getInt(const QString &key, qint64 fallback) const {
    // A fractional or out-of-range number is not an integer preference: the caller's fallback.
    return _values.value(key).toInteger(fallback);
}

bool MemoryPreferences::getBool(const QString &key, bool fallback) const {
    const QJsonValue value = _values.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

bool MemoryPreferences::setString(const QString &key, const QString &value) {
    return store(key, QJsonValue(value));
}

bool MemoryPreferences::setInt(const QString &key, qint64 value) {
    return store(key, QJsonValue(value));
}

bool MemoryPreferences::setBool(const QString &key, bool value) {
    return store(key, QJsonValue(value));
}

bool MemoryPreferences::remove(const QString &key) {
    // Nothing to write, unless an earlier write failed: then this is the retry.
    if (!_values.contains(key) && _writeError.isEmpty()) return true;
    _values.remove(key);
    return changed();
}

bool MemoryPreferences::store(const QString &key, const QJsonValue &value) {
    const auto it = _values.constFind(key);
    // Nothing to write, unless an earlier write failed: then this is the retry.
    if (it != _values.constEnd() && *it == value && _writeError.isEmpty()) return true;
    _values.insert(key, value);
    return changed();
}

JsonFilePreferences::JsonFilePreferences(QString path) : _path(std::move(path)) {
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QFile file(_path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unread values must not be replaced by this run's few: keep this run in memory only.
        qCWarning(lcAppPlatform, "preferences: cannot read %s: %s; changes stay in memory", qUtf8Printable(_path),
                  qUtf8Printable(file.errorString()));
        _readOnly = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        _values = document.object();
        return;
    }
    // Keep the damaged file for inspection before the next change overwrites the path.
    const QString aside = QStringLiteral("%1.corrupt-%2").arg(_path).arg(QDateTime::currentMSecsSinceEpoch());
    const QString reason =
        error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    if (QFile::rename(_path, aside)) {
        qCWarning(lcAppPlatform, "preferences: %s is unreadable (%s); moved to %s, starting empty",
                  qUtf8Printable(_path), qUtf8Printable(reason), qUtf8Printable(aside));
    } else {
        // Could not set it aside: never write over it, keep this run in memory only.
        qCWarning(lcAppPlatform, "preferences: %s is unreadable (%s) and could not be moved; changes stay in memory",
                  qUtf8Printable(_path), qUtf8Printable(reason));
        _readOnly = true;
    }
}

QString JsonFilePreferences::failureText(const QString &reason) {
    // A short count is what a full disk (or a file size limit) gives.
    if (reason.contains(QLatin1String("No space left")) || reason.contains(QLatin1String("Disk quota")) ||
        reason.contains(QLatin1String("File too large")) || reason.startsWith(QLatin1String("only ")))
        return QStringLiteral("无法保存设置：磁盘空间不足，请清理磁盘后重试");
    if (reason.contains(QLatin1String("Permission denied")) || reason.contains(QLatin1String("Read-only")) ||
        reason.contains(QLatin1String("Operation not permitted")))
        return QStringLiteral("无法保存设置：没有写入权限，请检查数据目录的权限");
    return QStringLiteral("无法保存设置：%1").arg(reason);
}

bool JsonFilePreferences::changed() {
    if (_readOnly) {
        _writeError = QStringLiteral("无法保存设置：设置文件 %1 无法读取，本次更改重启后不会保留").arg(_path);
        return false;
    }
    // Stored keys are only obfuscated (Salsa20 with a fixed key): keep the file to its owner. A
    // write that does not go through whole leaves the previous file in place.
    QString error;
    if (!xingyu::saveFile(_path, QJsonDocument(_values).toJson(QJsonDocument::Indented), xingyu::kOwnerOnly, &error)) {
        qCWarning(lcAppPlatform, "preferences: cannot write %s: %s", qUtf8Printable(_path), qUtf8Printable(error));
        _writeError = failureText(error);
        return false;
    }
    _writeError.clear();
    return true;
}

QString Preferences::privateBaseUrl() const {
    return getString(kPrivateBaseUrlKey);
}

bool Preferences::setPrivateBaseUrl(const QString &baseUrl) {
    if (baseUrl.trimmed().isEmpty()) return remove(kPrivateBaseUrlKey);
    const QString root = EndpointAddress::normalise(baseUrl);
    if (root.isEmpty()) return false;
    return setString(kPrivateBaseUrlKey, root);
}

QString Preferences::privateModel() const {
    return getString(kPrivateModelKey);
}

bool Preferences::setPrivateModel(const QString &model) {
    const QString name = model.trimmed();
    if (name.isEmpty()) return remove(kPrivateModelKey);
    return setString(kPrivateModelKey, name);
}
