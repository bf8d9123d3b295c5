// The remote configuration document: applied onto the record in force, or refused.
#include "app/config/remote_config_decoder.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Built once and shared by the runs; decoder is constructed from deployment and random, so it
    // comes after both.
    static const DeploymentSettings deployment;
    static Random random(7);
    static const RemoteConfigDecoder decoder(deployment, false, random);
    static const GlobalRemoteConfig inForce;
    // An empty optional is a refusal and skips the check; inForce is const, so inputs don't build
    // on each other.
    if (const std::optional<GlobalRemoteConfig> next = decoder.tryApply(inForce, fuzzText(data, size))) {
        const NetworkParam &p = next->networkParam;
        // 1000 passes, 999 aborts.
        FUZZ_CHECK(p.streamReceiveTimeOutMil >= 1000 && p.streamRequestTimeOutMil >= 1000);
    }
    return 0;
}
