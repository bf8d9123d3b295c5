/*
 * Turns a conversation into text and stores it under an unused name in a folder. exportTo checks
 * the folder, awaits render, picks the path, then prints or saves. For HTML and PDF, render first
 * collects coloured code, then waits for formulas, and only then builds the page, whose callbacks
 * just look results up. Both waits work alike: a set of outstanding keys is filled before each
 * request and emptied by the service's signal, and after a time limit the page is built from what
 * has arrived.
 */
#include "ai_chat/export/conversation_exporter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <qcorosignal.h>

#include "ai_chat/export/export_html.h"
#include "ai_chat/export/export_markdown.h"
#include "ai_chat/logic/chat_log.h"
#include "app/platform/clock.h"
#include "components/highlight/highlight_service.h"
#include "components/math/math_service.h"
#include "utils/save_file.h"
#include "utils/signal_funnel.h"

namespace {
// The separator keeps language and code apart, so "c" with "pp" and "cp" with "p" get different
// keys. Lower-casing makes "Cpp" and "cpp" share one entry; inserting and looking up must both go
// through here.
QString codeKey(const QString &code, const QString &language) {
    return language.toLower() + u'\x1f' + code;
}
}  // namespace

ConversationExporter::ConversationExporter(const AppServices &services, HighlightService *highlight,
                                           PdfPrinter printPdf, MathService *math)
    : _services(services), _highlight(highlight), _math(math), _printPdf(std::move(printPdf)) {}

// Returns nothing: it only makes sure the service has its results ready, and render reads them
// afterwards with lookup.
QCoro::Task<> ConversationExporter::drawFormulas(QList<Formula> formulas) {
    MathService *service = _math.data();
    if (!service) co_return;
    QSet<QString> waiting;
    xingyu::SignalFunnel allDone;
    QObject receiver;
    // The same TeX inline and as display is two separate drawings, so the mode is part of the key.
    const auto key = [](const QString &tex, bool display) { return (display ? u'D' : u'I') + tex; };
    // Connected before the first request, as for the highlighter: answers may come between awaits.
    QObject::connect(service, &MathService::rendered, &receiver, [&](const QString &tex, bool display) {
        // Answers to requests made elsewhere remove nothing and so can't end this wait.
        if (waiting.remove(key(tex, display)) && waiting.isEmpty()) emit allDone.fired();
    });
    for (const Formula &f : formulas) {
        if (service->lookup(f.tex, f.display).done) continue;
        // The key goes in before the request, so an answer given during the call itself still
        // finds it.
        waiting.insert(key(f.tex, f.display));
        service->request(f.tex, f.display);
    }
    // If the answers have all come by now, the signal has already fired and awaiting it would last
    // until the time limit; hence the check for an empty set first.
    if (!waiting.isEmpty() && !(co_await qCoro(&allDone, &xingyu::SignalFunnel::fired, mathWait)))
        qCWarning(lcChatFiles) << "export: formulas timed out," << waiting.size() << "shown as TeX";
    QObject::disconnect(service, nullptr, &receiver, nullptr);
}

QCoro::Task<QString> ConversationExporter::render(ExportFormat format, ConversationToExport conversation) {
    if (format == ExportFormat::Markdown) co_return exportMarkdown(conversation);
    QHash<QString, QString> coloured;
    QSet<QString> waiting;
    xingyu::SignalFunnel allDone;
    QObject receiver;
    if (HighlightService *service = _highlight.data()) {
        // Connected before the first request and kept for the whole wait: QCoro resumes through queued
        // calls, so answers arriving between two awaits would otherwise be missed.
        QObject::connect(service, &HighlightService::highlighted, &receiver,
                         [&](const QString &code, const QString &language, const QString &html) {
                             const QString key = codeKey(code, language);
                             // The signal also reports code that this export did not ask for; only
                             // outstanding keys are stored.
                             if (!waiting.remove(key)) return;
                             coloured.insert(key, html);
                             if (waiting.isEmpty()) emit allDone.fired();
                         });
        for (const auto &[code, language] : exportCodeBlocks(conversation)) {
            const QString key = codeKey(code, language);
            const QString html = service->cached(code, language);
            // A null string means not cached yet; an empty one is a valid result and needs no
            // request.
            if (!html.isNull()) {
                coloured.insert(key, html);
            } else {
                waiting.insert(key);
                service->request(code, language);
            }
        }
        // Blocks still waiting after the limit have no entry in coloured, so the lookup below
        // gives a null string and codeHtml shows them plain.
        if (!waiting.isEmpty() && !(co_await qCoro(&allDone, &xingyu::SignalFunnel::fired, highlightWait)))
            qCWarning(lcChatFiles) << "export: highlighting timed out," << waiting.size() << "code blocks uncoloured";
        QObject::disconnect(service, nullptr, &receiver, nullptr);
    }
    co_await drawFormulas(exportFormulas(conversation));
    // Read from the QPointer again after the wait, because the service may have been destroyed
    // meanwhile.
    MathService *math = _math.data();
    co_return exportHtml(
        conversation,
        [&coloured](const QString &code, const QString &language) { return coloured.value(codeKey(code, language)); },
        [math](const Formula &f) {
            const MathService::Result r = math ? math->lookup(f.tex, f.display) : MathService::Result{};
            return r.ok ? QString::fromUtf8(math->svg(r.id)) : QString();
        });
}

// Counts the milliseconds up until a name is free: if lumo_export_1000.md exists,
// lumo_export_1001.md is tried next.
QString ConversationExporter::freePath(const QString &folder, ExportFormat format) const {
    const QDir dir(folder);
    qint64 ms = _services.clock.nowMs();
    QString path = dir.filePath(exportFileName(format, ms));
    while (QFileInfo::exists(path)) path = dir.filePath(exportFileName(format, ++ms));
    return path;
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended.
QCoro::Task<ExportOutcome> ConversationExporter::exportTo(QString folder, ExportFormat format,
                                                          ConversationToExport conversation) {
    const QFileInfo dir(folder);
    if (folder.isEmpty() || !dir.isDir())
        co_return ExportOutcome{{}, QStringLiteral("导出失败:文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder))};
    const QString text = co_await render(format, std::move(conversation));
    // Chosen only after rendering, which can wait a long time, so the check for existing files is
    // made close to the write.
    const QString path = freePath(folder, format);
    QString reason;
    bool saved = false;
    if (format == ExportFormat::Pdf) {
        PdfPrint print;
        // Without a printer, print keeps its default printed = false and ends in the PDF failure
        // message below.
        if (_printPdf) print = co_await _printPdf(text, path);
        if (!print.printed) {
            qCWarning(lcChatFiles).noquote() << "export: cannot print" << path << print.error;
            co_return ExportOutcome{{}, QStringLiteral("导出失败:无法生成 PDF")};
        }
        // Printed with an error means that the page was made but the file was not written, which
        // gets the folder message instead of the PDF one.
        saved = print.error.isEmpty();
        reason = print.error;
    } else {
        saved = xingyu::saveFile(path, text.toUtf8(), std::nullopt, &reason);
    }
    if (!saved) {
        qCWarning(lcChatFiles).noquote() << "export: cannot write" << path << reason;
        co_return ExportOutcome{
            {}, QStringLiteral("导出失败:无法写入文件夹“%1”,请换一个文件夹").arg(QDir::toNativeSeparators(folder))};
    }
    co_return ExportOutcome{path, {}};
}
