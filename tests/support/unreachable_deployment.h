#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// A deployment file with every service on a port nothing listens on: the app starts without any
// network. Returns its path inside dir.
inline QString unreachableDeployment(const QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("deployment.json"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject{{"proxyUrl", "http://127.0.0.1:9"},
                                         {"backendEndpoint", "http://127.0.0.1:9/v1"},
                                         {"fallbackStoreEndpoint", "http://127.0.0.1:9"}})
                   .toJson());
    return path;
}
