#include "ai_chat/views/analytics_page.h"

#include "app/umeng/logging_uploader.h"

void AnalyticsPage::componentComplete() {
    if (_page.isEmpty()) return;
    _started = true;
    LegacyUmengMixin::startPage(_page);
}

AnalyticsPage::~AnalyticsPage() {
    if (_started) LegacyUmengMixin::endPage(_page);
}
