#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>

#include "ai_chat/model/message.h"

// The files a conversation leaves the app as.
enum class ExportFormat { Markdown, Html, Pdf };

// What is exported: the working session, a saved session or the messages chosen in select mode.
struct ConversationToExport {
    QString title;
    QList<Message> messages;
    QString askerName = QStringLiteral("你");  // the user's name when logged in
};

// How printing a page to PDF went: the engine may fail to print, or the file may fail to be written.
struct PdfPrint {
    bool printed = false;
    QString error;  // for the log; empty when the file was written
};
// Prints an exported HTML page to a PDF file at a path. The browser engine that does it belongs to
// the window; the terminal client has none, and its exports offer no PDF.
using PdfPrinter = std::function<QCoro::Task<PdfPrint>(QString html, QString path)>;

// "lumo_export_" + milliseconds + ".md" / ".html" / ".pdf", the chat picture's naming.
QString exportFileName(ExportFormat format, qint64 nowMs);

// Who wrote a message as the shared text names it: the asker, "小屿" or "系统"; empty for other types.
QString exportRoleName(const Message &message, const QString &askerName);

// "yyyy-MM-dd HH:mm:ss" in local time; empty when the message has no time.
QString exportTimeText(qint64 createAtMs);

// The messages that have a role, in order (rows of other types are the list's own markers).
QList<Message> exportedMessages(const ConversationToExport &conversation);
