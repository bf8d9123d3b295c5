#include "app/platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kConnectMs = 1000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");

}  // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), _name(socketNameFor(dataFolder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketNameFor(const QString &dataFolder) {
    QFileInfo info(dataFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // Local socket names live in one folder per machine (/tmp on Linux): the user's name keeps two
    // users with the same data path apart.
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return QStringLiteral("xingyu-%1-%2").arg(user, QString::fromLatin1(hash));
}

bool SingleInstance::askRunningToRaise() const {
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim() {
    if (_server) return true;
    if (askRunningToRaise()) return false;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(_name)) {
        // Another start may have begun listening just now; otherwise the name is left over from
        // a process that died: take it over.
        if (askRunningToRaise()) return false;
        QLocalServer::removeServer(_name);
        if (!server->listen(_name)) return true;  // no lock to be had; running beats refusing to start
    }
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("raise")) emit raiseRequested();
            });
        }
    });
    _server = std::move(server);
    return true;
}
