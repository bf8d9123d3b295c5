#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Keeps pages shown inside the app away from the user's files: a local page reaches only files in
// its own folder (and below), a page from the web no local file at all. Generated pages carry the
// model's text, and so whatever the model read.
class PageRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // Whether `page` may load `target`: both file URLs in one folder tree rooted at the page's folder,
    // or `target` not a file at all.
    static bool allows(const QUrl &page, const QUrl &target);
};
