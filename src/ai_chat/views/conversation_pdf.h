#pragma once

#include <QCoroTask>
#include <QString>

#include "ai_chat/export/conversation_export.h"

// Prints an exported HTML page to PDF with the web engine the app carries (A4, portrait) and writes
// it whole to path. The engine must have been set up before the application object, as the app's
// start does. The window hands it to ConversationExporter as its PdfPrinter.
QCoro::Task<PdfPrint> printHtmlToPdf(QString html, QString path);
