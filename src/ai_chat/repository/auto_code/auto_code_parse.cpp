/*
 * Turns the Markdown text of an answer into a list of files. Three patterns scan the text for
 * fenced blocks, their languages and the prose before them, and the results are joined by
 * position. Python blocks merge into one file that replaces all others; otherwise the first HTML
 * block serves as the page, and its references supply names for script and style blocks that have
 * no usable one. Names are made relative as the last step.
 */
#include "ai_chat/repository/auto_code/auto_code_parse.h"

#include <QRegularExpression>
#include <algorithm>

#include "ai_chat/repository/auto_code/auto_code_html.h"
#include "ai_chat/repository/auto_code/code_data.h"

namespace {

// Lets "^" match at each line start and "." run across line breaks, which code bodies need.
const QRegularExpression::PatternOptions kBlockOptions =
    QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption;

QList<QRegularExpressionMatch> allMatches(const QRegularExpression &re, const QString &text) {
    QList<QRegularExpressionMatch> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) out.append(it.next());
    return out;
}

// Cuts at the first occurrence, so "index.html(home)" becomes "index.html". A name without the
// extension is returned unchanged.
QString cutAfter(QString name, const QString &ext) {
    const auto at = name.indexOf(ext);
    if (at >= 0) name.truncate(at + ext.size());
    return name;
}

// The order matters: stray characters go first, so "**[`app.js`]**" becomes "[`app.js`]", then
// loses its brackets, then its backticks. Anything after the extension is cut last.
QString cleanFileName(QString name) {
    static const QRegularExpression junk(QStringLiteral("[<>\"|?*]"));
    static const QRegularExpression bracketed(QStringLiteral("^\\[(.*)\\]$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression quoted(QStringLiteral("^`(.*)`$"), QRegularExpression::DotMatchesEverythingOption);
    name.remove(junk);
    if (auto m = bracketed.match(name); m.hasMatch()) name = m.captured(1);
    if (auto m = quoted.match(name); m.hasMatch()) name = m.captured(1);
    if (name.endsWith(u']')) name.chop(1);
    name = cutAfter(name, QStringLiteral(".html"));
    name = cutAfter(name, QStringLiteral(".css"));
    return cutAfter(name, QStringLiteral(".js"));
}

// The name must contain the extension of its block's language and start with a word character or a
// space. A language other than these three does not fit, whatever the name.
bool fileNameFits(const QString &type, const QString &name) {
    static const QRegularExpression badStart(QStringLiteral("^[^\\w\\s]"));
    QString ext;
    if (type == u"html")
        ext = QStringLiteral(".html");
    else if (type == u"javascript")
        ext = QStringLiteral(".js");
    else if (type == u"css")
        ext = QStringLiteral(".css");
    else
        return false;
    return name.contains(ext) && !badStart.match(name).hasMatch();
}

}  // namespace

QString AutoCodeParse::safeRelativePath(const QString &name) {
    // Names come from model output: whatever it wrote, the file stays inside the spell folder.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    QString n = name;
    n.replace(u'\\', u'/');
    n.remove(drive);
    QStringList parts;
    for (const auto &seg : n.split(u'/', Qt::SkipEmptyParts)) {
        // Segments are dropped, not resolved: "C:\site\..\js\app.js" gives "site/js/app.js". A
        // name made up only of such segments ends up empty.
        if (seg == u"." || seg == u"..") continue;
        parts.append(seg);
    }
    return parts.join(u'/');
}

QList<Tuple2> AutoCodeParse::parseChat(const QString &text) {
    // Captures the last unbroken run of characters before the fence as the name, then the code up
    // to the next fence. "Save as index.html", a line break and a fenced block give "index.html".
    // A block without a closing fence, or with no text before it, does not match.
    static const QRegularExpression blockRe(QStringLiteral("(\\S+)\\n\\s*```[^\\n]*\\n(.+?)```"), kBlockOptions);
    // Since "." crosses line breaks, the capture can hold several lines of prose, not just the one
    // above the fence.
    static const QRegularExpression preLineRe(QStringLiteral("^(.*?)\\n\\s*```[^\\n]*\\n(.+?)```"), kBlockOptions);
    static const QRegularExpression langRe(QStringLiteral("```(\\w+)\\n"), kBlockOptions);

    // The three lists are paired by index below: entry i of each is taken to describe the same
    // block.
    const auto blocks = allMatches(blockRe, text);
    const auto langs = allMatches(langRe, text);
    const auto preLines = allMatches(preLineRe, text);

    QList<CodeData> found;
    QString python;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        CodeData data;
        data.fileName = cleanFileName(blocks[i].captured(1));
        data.code = blocks[i].captured(2);
        // A block whose language or pre-line is missing is kept with what was found so far.
        if (i < langs.size()) {
            data.type = langs[i].captured(1).toLower();
            if (data.type == u"python") {
                // Each Python block is added after a line break, so the blocks form one program in
                // the order of the answer.
                python += u'\n' + data.code;
                continue;
            }
            if (data.type == u"html") {
                data.code = AutoCodeHtml::fixHtml(data.code);
                data.linkCodePathNameList = AutoCodeHtml::parseHtmlLink(data.code);
            }
            data.fileNameOk = fileNameFits(data.type, data.fileName);
            if (i < preLines.size()) {
                data.preLine = preLines[i].captured(1);
                data.isEnter = data.fileName == u"index.html" || data.preLine.contains(u"index.html");
            }
        }
        if (python.isEmpty()) found.append(data);
    }

    if (!python.isEmpty()) return {Tuple2{QStringLiteral("python.py"), python}};

    const auto page = std::find_if(found.begin(), found.end(), [](const CodeData &d) { return d.type == u"html"; });
    if (page != found.end()) {
        // A page without a usable name becomes the entry, index.html.
        if (!page->fileNameOk) {
            page->fileName = QStringLiteral("index.html");
            page->fileNameOk = true;
            page->isEnter = true;
        }
        const QStringList refs = page->linkCodePathNameList;
        for (auto &block : found) {
            // The page, other HTML blocks and blocks that already have a fitting name are left
            // alone.
            if (&block == &*page || block.fileNameOk || block.type == u"html") continue;
            for (const auto &ref : refs) {
                // A reference fits when the prose before the block mentions it or when its
                // extension matches the block's language. With the reference "js/app.js", a
                // javascript block introduced by "Then the script:" is named "js/app.js".
                if (block.preLine.contains(ref) || (block.type == u"javascript" && ref.contains(u".js")) ||
                    (block.type == u"css" && ref.contains(u".css"))) {
                    block.fileName = ref;
                    block.fileNameOk = true;
                }
            }
        }
    }

    QList<Tuple2> files;
    for (const auto &block : found) files.append(Tuple2{safeRelativePath(block.fileName), block.code});
    return files;
}
