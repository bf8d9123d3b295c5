// xingyu-devstack-probe: the smoke check of scripts/run. Reads the configuration document through
// the app's own client (RequestChange) with the given deployment settings and decodes it with the
// app's decoder, so a working stack is proven from the app's side of the wire.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "app/config/remote_config_decoder.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"
#include "utils/coro.h"

namespace {

// What the app reads at start, with the probe's own preferences and the deployment under test.
struct ProbeServices {
    DeploymentSettings deployment;
    MemoryPreferences preferences;
    RemoteConfigCache configCache{preferences, QString()};  // nothing kept past the probe
    QtPlatformInfo platform;
    Random random;
};

QCoro::Task<> probe(ProbeServices *services, int *rc) {
    try {
        const QString document = co_await RequestChange::initRequest(&services->configCache, &services->deployment);
        const bool isIOS = services->platform.isIOS();
        const std::optional<GlobalRemoteConfig> config =
            RemoteConfigDecoder(services->deployment, isIOS, services->random)
                .tryApply(GlobalRemoteConfig(services->deployment, isIOS), document);
        if (!config) {
            std::fprintf(stderr, "probe: the configuration document was rejected\n");
        } else {
            std::printf("configuration document: %lld characters, accepted\n", static_cast<long long>(document.size()));
            std::printf("  backend:  %s (project %s)\n", qPrintable(config->projectServer),
                        qPrintable(config->projectId));
            std::printf("  proxies:  %s\n", qPrintable(config->proxyUrlList.join(QStringLiteral(", "))));
            std::printf("  search:   %s\n", qPrintable(config->netUrlList.join(QStringLiteral(", "))));
            std::printf("  share:    %s\n", qPrintable(config->autoCodeParam.shareBaseUrl));
            *rc = 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "probe: %s\n", e.what());
    }
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: xingyu-devstack-probe DEPLOYMENT.json\n");
        return 2;
    }
    ProbeServices services;
    try {
        services.deployment = DeploymentSettings::fromJsonFile(args.at(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "probe: %s\n", e.what());
        return 2;
    }
    int rc = 1;
    QTimer::singleShot(0, &app, [&services, &rc] { xingyu::detach(probe(&services, &rc), "probe"); });
    QTimer::singleShot(30000, &app, [] {
        std::fprintf(stderr, "probe: no answer within 30 s\n");
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return rc;
}
