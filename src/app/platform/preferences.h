#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariant>

// The key-value preference store: texts, integers and booleans.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QString getString(const QString &key, const QString &fallback = {}) const = 0;
    virtual qint64 getInt(const QString &key, qint64 fallback = 0) const = 0;
    virtual bool getBool(const QString &key, bool fallback = false) const = 0;
    virtual bool contains(const QString &key) const = 0;

    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setInt(const QString &key, qint64 value) = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;
};

// Values kept in memory only; the base of the file store and the fake of tests.
class MemoryPreferences : public Preferences {
public:
    QString getString(const QString &key, const QString &fallback = {}) const override;
    qint64 getInt(const QString &key, qint64 fallback = 0) const override;
    bool getBool(const QString &key, bool fallback = false) const override;
    bool contains(const QString &key) const override { return _values.contains(key); }

    void setString(const QString &key, const QString &value) override;
    void setInt(const QString &key, qint64 value) override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

protected:
    virtual void changed() {}
    QJsonObject _values;

private:
    void store(const QString &key, const QJsonValue &value);
};

// A JSON file in the application-support folder, rewritten atomically (QSaveFile) on every change,
// so a crash never leaves it half-written. A corrupt file is renamed aside (<path>.corrupt-<ms>)
// with a warning and the store starts empty; it is never overwritten before it has been kept (a file
// that cannot be read or moved leaves the store in memory for this run). The file is readable by its
// owner only.
class JsonFilePreferences : public MemoryPreferences {
public:
    explicit JsonFilePreferences(QString path);
    QString path() const { return _path; }

protected:
    void changed() override;

private:
    QString _path;
    bool _readOnly = false;  // the file on disk could not be read or kept: never write over it
};
