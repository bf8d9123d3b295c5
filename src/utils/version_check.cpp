/*
 * Compares versions as numbers, part by part, with the first difference deciding: 1.10.0 is newer
 * than 1.9.9, though text order says otherwise.
 */
#include "utils/version_check.h"

#include <QStringList>

namespace {

int versionPart(const QStringList &parts, int index) {
    if (index >= parts.size()) return 0;
    bool ok = false;
    const int value = parts.at(index).trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

namespace xingyu {

bool isNewerVersion(const QString &current, const QString &other) {
    const QStringList c = current.split(QLatin1Char('.'));
    const QStringList o = other.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const int ci = versionPart(c, i);
        const int oi = versionPart(o, i);
        if (oi != ci) return oi > ci;
    }
    return false;
}

}  // namespace xingyu
