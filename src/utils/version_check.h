#pragma once

#include <QString>

namespace xingyu {

// True when other is strictly newer than current, by the first three dot-separated numbers; a
// missing or unreadable part counts as 0, so a malformed version never throws.
bool isNewerVersion(const QString &current, const QString &other);

}  // namespace xingyu
