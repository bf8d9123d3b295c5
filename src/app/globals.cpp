#include "app/globals.h"

void resetGlobals() {
    resetProcessValues();
    resetRemoteConfig();
    resetSystemMessageList();
}
