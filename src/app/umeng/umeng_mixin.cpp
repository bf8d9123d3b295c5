/*
 * Forwards page starts and ends to the uploader, which guards them.
 */
#include "app/umeng/logging_uploader.h"

void UmengMixin::startPage(const QString &pageName) const {
    _uploader.onPageStart(pageName);
}

void UmengMixin::endPage(const QString &pageName) const {
    _uploader.onPageEnd(pageName);
}
