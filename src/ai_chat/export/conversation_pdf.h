#pragma once

#include <QCoroTask>
#include <QString>

// How printing went: the engine may fail to print, or the file may fail to be written.
struct PdfPrint {
    bool printed = false;
    QString error;  // for the log; empty when the file was written
};

// Prints an exported HTML page to PDF with the web engine the app carries (A4, portrait) and writes
// it whole to path. The engine must have been set up before the application object, as the app's
// start does.
QCoro::Task<PdfPrint> printHtmlToPdf(QString html, QString path);
