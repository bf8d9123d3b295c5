/*
 * Keeps one mutable Values object for the process and routes each getter and setter through
 * values(), so a value set anywhere shows in the next read. Getters return copies: a QString
 * fetched earlier does not follow a later set.
 */
#include "app/process/process_values.h"

#include "app/platform/package_info.h"

namespace {

struct Values {
    bool isDesk = true;
    QString appVersion = PackageInfo::version();
    QString currentUserId;
    bool privateKeyMode = false;
    QString gpt4ApiKey;
    bool useAppFlag = false;
};

Values &values() {
    // Built on the first call, so PackageInfo::version() runs then and not during static
    // initialization.
    static Values v;
    return v;
}

}  // namespace

bool isDesk() {
    return values().isDesk;
}
void setIsDesk(bool desk) {
    values().isDesk = desk;
}

QString appVersion() {
    return values().appVersion;
}
void setAppVersion(const QString &version) {
    values().appVersion = version;
}

QString currentUserId() {
    return values().currentUserId;
}
void setCurrentUserId(const QString &userId) {
    values().currentUserId = userId;
}

bool privateKeyMode() {
    return values().privateKeyMode;
}
void setPrivateKeyMode(bool enabled) {
    values().privateKeyMode = enabled;
}
QString gpt4ApiKey() {
    return values().gpt4ApiKey;
}
void setGpt4ApiKey(const QString &key) {
    values().gpt4ApiKey = key;
}
bool useAppFlag() {
    return values().useAppFlag;
}
void setUseAppFlag(bool enabled) {
    values().useAppFlag = enabled;
}

void resetProcessValues() {
    values() = Values{};
}
