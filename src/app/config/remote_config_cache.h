#pragma once

#include <QString>

class Preferences;

// The last good configuration document and the store it came from, kept for starts without
// network in remote-config.json of the configuration folder, apart from the preferences (which are
// rewritten whole on every change). The file is replaced atomically and readable by its owner only;
// one that cannot be read is ignored, with a warning, until the next document replaces it. A
// document cached in the preferences by earlier versions is moved into the file at first use, once.
// Without a folder the document is kept for this run only.
class RemoteConfigCache {
public:
    static inline const QString kFileName = QStringLiteral("remote-config.json");
    // Where earlier versions kept the document and its store, in the preferences.
    static inline const QString kPreferencesKey = QStringLiteral("remoteConfigKey");
    static inline const QString kPreferencesSourceKey = QStringLiteral("remoteConfigSourceKey");
    // The largest document worth caching (a usual one has a few thousand characters).
    static constexpr qsizetype kMaxChars = 256 * 1024;

    // preferences: looked at once, for a document to move out of them; both must outlive the cache.
    RemoteConfigCache(Preferences &preferences, QString folder);

    // The cached document ("" when none) and the store it came from ("" for one cached before stores
    // were recorded).
    QString document();
    QString source();
    // Keeps text as the document of source, in force for this run whatever happens; false when it
    // could not be written for the next start.
    bool keep(const QString &text, const QString &source);
    // Forgets the cached document, on disk too.
    void drop();
    // The file ("" without a folder).
    QString path() const;

private:
    void readOnce();
    bool write(const QString &text, const QString &source);

    Preferences &_preferences;
    QString _folder;
    bool _read = false;
    QString _document;
    QString _source;
};
