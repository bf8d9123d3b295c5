#include "app/platform/connectivity.h"

#include <QNetworkInformation>

QtConnectivity::QtConnectivity() {
    QNetworkInformation::loadDefaultBackend();
}

bool QtConnectivity::isConnected() const {
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return true;
    const auto r = info->reachability();
    // Only Disconnected gives false; Local and Site pass although neither promises access to the
    // internet.
    return r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Site ||
           r == QNetworkInformation::Reachability::Local || r == QNetworkInformation::Reachability::Unknown;
}
