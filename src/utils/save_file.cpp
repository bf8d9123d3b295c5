#include "utils/save_file.h"

#include <QSaveFile>

namespace xingyu {

bool saveFile(const QString &path, const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions,
              QString *error) {
    QSaveFile file(path);
    const auto failed = [&](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    // Unbuffered: every byte goes through the one write below, whose count is checked (a short
    // flush inside commit() would pass unnoticed).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(file.errorString());
    if (permissions && !file.setPermissions(*permissions)) {
        file.cancelWriting();
        return failed(file.errorString());
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        const QString reason = written < 0
                                   ? file.errorString()
                                   : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size());
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit()) return failed(file.errorString());
    return true;
}

}  // namespace xingyu
