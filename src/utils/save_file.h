#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace xingyu {

// Replaces the file at path by bytes, whole or not at all: written aside (QSaveFile), then renamed
// over the old one. A short write (a full disk, a file size limit) is no error to Qt, so the count
// is checked and the save cancelled, and the old file stays. permissions, when given, are those of
// the new file (owner-only files pass ReadOwner | WriteOwner). On failure returns false with the
// reason in *error.
bool saveFile(const QString &path, const QByteArray &bytes,
              std::optional<QFileDevice::Permissions> permissions = std::nullopt, QString *error = nullptr);

// Read and write for the owner alone.
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace xingyu
