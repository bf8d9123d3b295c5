#pragma once

#include "zhttp/zhttp.h"

// The main client's logging hook: writes failed calls to the debug log and passes everything on.
class LogsInterceptors : public HttpInterceptor {
public:
    void onError(const HttpError &error) override;
};
