/*
 * Turns HTML into a PDF file: the text is staged as a temporary page, loaded with scripts off,
 * printed to bytes and saved. Each engine callback becomes a signal the coroutine awaits with a
 * time limit, and a failed step returns at once with its reason.
 */
#include "ai_chat/views/conversation_pdf.h"

#include <QDir>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <chrono>
#include <memory>
#include <qcorosignal.h>

#include "utils/save_file.h"
#include "utils/signal_funnel.h"

namespace {
constexpr std::chrono::seconds kLoadWait{60};
constexpr std::chrono::seconds kPrintWait{120};
}  // namespace

QCoro::Task<PdfPrint> printHtmlToPdf(QString html, QString path) {
    // Loaded from a file, not setHtml: a long conversation passes the 2 MB limit of a data address.
    QTemporaryDir scratch;
    const QString pagePath = QDir(scratch.path()).filePath(QStringLiteral("page.html"));
    QString reason;
    if (!scratch.isValid() || !xingyu::saveFile(pagePath, html.toUtf8(), std::nullopt, &reason))
        co_return PdfPrint{false, QStringLiteral("cannot stage the page: ") + reason};

    QWebEngineProfile profile;  // off the record: nothing of the page stays on disk
    // A page must not outlive its profile; being declared after it, the page is destroyed first.
    auto page = std::make_unique<QWebEnginePage>(&profile);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    bool loaded = false;
    {
        xingyu::SignalFunnel funnel;
        // Connected before load() so the result cannot be missed. The funnel is the context
        // object, so the connection ends with this block.
        QObject::connect(page.get(), &QWebEnginePage::loadFinished, &funnel, [&](bool ok) {
            loaded = ok;
            emit funnel.fired();
        });
        page->load(QUrl::fromLocalFile(pagePath));
        if (!(co_await qCoro(&funnel, &xingyu::SignalFunnel::fired, kLoadWait)) || !loaded)
            co_return PdfPrint{false, QStringLiteral("the page did not load")};
    }

    QByteArray pdf;
    bool printed = false;
    xingyu::SignalFunnel funnel;
    // The funnel is destroyed before pdf, printed and the page, so a callback that comes after the
    // wait ended finds the guard null and leaves the captured references alone.
    QPointer<xingyu::SignalFunnel> guard(&funnel);
    page->printToPdf(
        [&pdf, &printed, guard](const QByteArray &bytes) {
            if (!guard) return;  // the wait already gave up
            pdf = bytes;
            printed = true;
            emit guard->fired();
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                    QPageLayout::Millimeter));
    if (!(co_await qCoro(&funnel, &xingyu::SignalFunnel::fired, kPrintWait)) || !printed || pdf.isEmpty())
        co_return PdfPrint{false, QStringLiteral("the engine did not print the page")};
    // The first field stays true here because the page did print; the reason carries the write
    // error.
    if (!xingyu::saveFile(path, pdf, std::nullopt, &reason)) co_return PdfPrint{true, reason};
    co_return PdfPrint{true, {}};
}
