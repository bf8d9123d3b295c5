#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running window per data folder: the first process listens on a local socket named after
// the folder; a later one with the same folder asks it to come to the front and then quits, so
// two windows never share (and rewrite) one database and one preferences file.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first for the folder (it now listens); false when another one
    // runs and was asked to show itself.
    bool claim();
    QString socketName() const { return _name; }

    // The key of a data folder: the same for every spelling of one folder, per user.
    static QString socketNameFor(const QString &dataFolder);

signals:
    // A second start asked the first to come to the front.
    void raiseRequested();

private:
    bool askRunningToRaise() const;

    QString _name;
    std::unique_ptr<QLocalServer> _server;
};
