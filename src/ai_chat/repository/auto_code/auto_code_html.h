#pragma once

#include <QString>
#include <QStringList>

// HTML of generated pages, on libxml2's HTML parser: re-serialised as raw UTF-8 with scripts intact.
namespace AutoCodeHtml {

// The page with a UTF-8 charset declaration in its head (a head is added when there is none).
QString fixHtml(const QString &html);

// The page's local stylesheet and script references (.html, .js or .css, no http(s) address).
QStringList parseHtmlLink(const QString &html);

}  // namespace AutoCodeHtml
