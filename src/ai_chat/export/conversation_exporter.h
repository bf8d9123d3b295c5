#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "ai_chat/export/conversation_export.h"
#include "app/services.h"
#include "components/math/math_text.h"

class HighlightService;
class MathService;

// How an export ended: the file written, or the reason in Chinese for the user.
struct ExportOutcome {
    QString path;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Writes a conversation into a folder as Markdown, HTML or PDF (the HTML page printed by the web
// engine) under a name of its own
// (exportFileName; an existing file is never replaced). The file appears whole or not at all: it is
// written aside and renamed into place, so a folder that cannot be written leaves nothing behind.
// The HTML's code is coloured by the highlight service; the export waits for it (never longer than
// highlightWait, then the rest stays uncoloured). Its formulas are drawn by the math service on
// its worker thread while the export waits without blocking (never longer than mathWait, then the
// rest shows its TeX).
class ConversationExporter {
public:
    // Without a printer a PDF export fails with its message; without math formulas show their TeX.
    ConversationExporter(const AppServices &services, HighlightService *highlight, PdfPrinter printPdf = {},
                         MathService *math = nullptr);

    QCoro::Task<ExportOutcome> exportTo(QString folder, ExportFormat format, ConversationToExport conversation);

    // The file's text (for PDF the page that is printed), for the share sheet and for tests.
    QCoro::Task<QString> render(ExportFormat format, ConversationToExport conversation);

    std::chrono::milliseconds highlightWait{30000};
    std::chrono::milliseconds mathWait{30000};

private:
    QString freePath(const QString &folder, ExportFormat format) const;
    QCoro::Task<> drawFormulas(QList<Formula> formulas);
    AppServices _services;
    QPointer<HighlightService> _highlight;
    QPointer<MathService> _math;
    PdfPrinter _printPdf;
};
