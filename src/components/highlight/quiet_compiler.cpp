/*
 * Mutes the JavaScript compiler's log category while at least one guard object lives. A counter
 * tracks the guards, and the first and last of them reinstall the filter, because Qt runs it over
 * the existing categories when it is installed.
 */
#include "components/highlight/quiet_compiler.h"

#include <QLoggingCategory>
#include <atomic>

namespace {

std::atomic<int> loading{0};
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void quietWhileLoading(QLoggingCategory *category) {
    // The earlier filter goes first, so its settings stand wherever the muting below does not
    // apply.
    if (previousFilter) previousFilter(category);
    if (loading.load() > 0 && qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg}) category->setEnabled(type, false);
}

}  // namespace

QuietCompiler::QuietCompiler() {
    // Done once: a second pass would save this filter as its own predecessor, and it would call
    // itself without end.
    static const bool installed = [] {
        previousFilter = QLoggingCategory::installFilter(quietWhileLoading);
        return true;
    }();
    Q_UNUSED(installed);
    if (loading.fetch_add(1) == 0) QLoggingCategory::installFilter(quietWhileLoading);  // re-applies the filter
}

QuietCompiler::~QuietCompiler() {
    if (loading.fetch_sub(1) == 1) QLoggingCategory::installFilter(quietWhileLoading);
}
