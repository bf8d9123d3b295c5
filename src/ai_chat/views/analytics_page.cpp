#include "ai_chat/views/analytics_page.h"

void AnalyticsPage::installAnalytics(std::optional<UmengMixin> analytics) {
    _analytics = analytics;
}

void AnalyticsPage::componentComplete() {
    if (_page.isEmpty() || !_analytics) return;
    _started = _analytics;
    _started->startPage(_page);
}

AnalyticsPage::~AnalyticsPage() {
    if (_started) _started->endPage(_page);
}
