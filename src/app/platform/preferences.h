#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariant>

// The key-value preference store: texts, integers and booleans. A change is in force at once; the
// setters say whether it is also kept for the next start (false: writeError() says why, in words
// for the user).
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QString getString(const QString &key, const QString &fallback = {}) const = 0;
    virtual qint64 getInt(const QString &key, qint64 fallback = 0) const = 0;
    virtual bool getBool(const QString &key, bool fallback = false) const = 0;
    virtual bool contains(const QString &key) const = 0;

    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool setInt(const QString &key, qint64 value) = 0;
    virtual bool setBool(const QString &key, bool value) = 0;
    virtual bool remove(const QString &key) = 0;
    // Why the last change was not kept ("" when it was).
    virtual QString writeError() const = 0;

    // The user's own OpenAI-compatible service in private mode: its versioned base address and the
    // model chosen from its list ("" for both: the service's own proxies, as without them). The
    // address is kept normalised (EndpointAddress); one that is not http(s) is refused (false) and
    // nothing changes. "" removes the value.
    QString privateBaseUrl() const;
    bool setPrivateBaseUrl(const QString &baseUrl);
    QString privateModel() const;
    bool setPrivateModel(const QString &model);

    static inline const QString kPrivateBaseUrlKey = QStringLiteral("privateBaseUrl");
    static inline const QString kPrivateModelKey = QStringLiteral("privateModel");
};

// Values kept in memory only; the base of the file store and the fake of tests.
class MemoryPreferences : public Preferences {
public:
    QString getString(const QString &key, const QString &fallback = {}) const override;
    qint64 getInt(const QString &key, qint64 fallback = 0) const override;
    bool getBool(const QString &key, bool fallback = false) const override;
    bool contains(const QString &key) const override { return _values.contains(key); }

    bool setString(const QString &key, const QString &value) override;
    bool setInt(const QString &key, qint64 value) override;
    bool setBool(const QString &key, bool value) override;
    bool remove(const QString &key) override;
    QString writeError() const override { return _writeError; }

protected:
    // Keeps the values; false with _writeError set when they could not be kept.
    virtual bool changed() { return true; }
    QJsonObject _values;
    QString _writeError;

private:
    bool store(const QString &key, const QJsonValue &value);
};

// A JSON file in the application-support folder, rewritten atomically (QSaveFile) on every change,
// so a crash never leaves it half-written. A corrupt file is renamed aside (<path>.corrupt-<ms>)
// with a warning and the store starts empty; it is never overwritten before it has been kept (a file
// that cannot be read or moved leaves the store in memory for this run). The file is readable by its
// owner only. A change that cannot be written (a full disk, no right to write, a file kept from an
// unreadable one) stays in force for this run and is reported by its setter.
class JsonFilePreferences : public MemoryPreferences {
public:
    explicit JsonFilePreferences(QString path);
    QString path() const { return _path; }
    // The user's words for a failed write, from the file system's reason.
    static QString failureText(const QString &reason);

protected:
    bool changed() override;

private:
    QString _path;
    bool _readOnly = false;  // the file on disk could not be read or kept: never write over it
};
