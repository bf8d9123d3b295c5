/*
 * Keeps analytics page starts and ends paired: the setters and componentComplete() record a
 * change, then follow() compares the wanted report with the running one.
 */
#include "ai_chat/views/analytics_page.h"

void AnalyticsPage::installAnalytics(std::optional<UmengMixin> analytics) {
    _analytics = analytics;
}

void AnalyticsPage::componentComplete() {
    _complete = true;
    follow();
}

void AnalyticsPage::setPage(const QString &page) {
    if (page == _page) return;
    _page = page;
    emit pageChanged();
    follow();
}

void AnalyticsPage::setActive(bool active) {
    if (active == _active) return;
    _active = active;
    emit activeChanged();
    follow();
}

void AnalyticsPage::follow() {
    const bool wanted = _complete && _active && !_page.isEmpty();
    // The end goes out before the new start: renaming "a" to "b" ends "a", still held in
    // _shownPage, then starts "b".
    if (_started && (!wanted || _shownPage != _page)) {
        _started->endPage(_shownPage);
        _started.reset();
    }
    if (wanted && !_started && _analytics) {
        _started = _analytics;
        _shownPage = _page;
        _started->startPage(_page);
    }
}

AnalyticsPage::~AnalyticsPage() {
    if (_started) _started->endPage(_shownPage);
}
