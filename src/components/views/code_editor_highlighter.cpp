/*
 * Colours the code in a text editor and folds its fenced blocks. An edit restarts a timer; when it
 * fires, the highlighted HTML is taken from the service's cache or requested, and onHighlighted()
 * turns it into runs that the syntax highlighter applies block by block. Folding works apart from
 * this: the fences are found in _lastText and their lines hidden as text blocks. Answers come
 * later than edits, so they are matched against the current text and language first.
 */
#include "components/views/code_editor_highlighter.h"

#include <QTextBlock>
#include <QTextDocument>

#include "components/highlight/code_theme.h"
#include "components/highlight/highlight_service.h"
#include "components/markdown/markdown_blocks.h"

class EditorSyntaxHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    StyledCode styled;  // for the text it was computed from; other text stays plain until it comes

protected:
    void highlightBlock(const QString &text) override {
        // The runs hold offsets into the whole text, so after an edit they would colour the wrong
        // characters.
        if (styled.text != document()->toPlainText()) return;
        const int from = currentBlock().position();
        const int to = from + int(text.size());
        for (const StyledCode::Run &run : styled.runs) {
            // Cuts the run to this block and makes it relative: for a block from 10 to 20, a run
            // at 15 of length 10 sets 5 characters from position 5.
            const int start = qMax(run.start, from);
            const int end = qMin(run.start + run.length, to);
            if (start < end) setFormat(start - from, end - start, run.format);
        }
    }
};

CodeEditorHighlighter::CodeEditorHighlighter(QObject *parent) : QObject(parent) {
    _debounce.setSingleShot(true);
    // Each edit starts the 150 ms again, so a request goes out only after a pause in typing.
    _debounce.setInterval(150);
    connect(&_debounce, &QTimer::timeout, this, &CodeEditorHighlighter::requestHighlight);
    // The service is shared, so answers to other users' requests arrive here as well;
    // onHighlighted() filters them.
    connect(HighlightService::instance(), &HighlightService::highlighted, this, &CodeEditorHighlighter::onHighlighted);
}

void CodeEditorHighlighter::setDocument(QQuickTextDocument *document) {
    if (document == _document) return;
    // Removed first, so that two highlighters never format the same document.
    delete _highlighter;
    _highlighter = nullptr;
    _document = document;
    if (_document) {
        _highlighter = new EditorSyntaxHighlighter(_document->textDocument());
        connect(_document->textDocument(), &QTextDocument::contentsChanged, this,
                &CodeEditorHighlighter::onContentsChanged);
        onContentsChanged();
    }
    emit documentChanged();
}

void CodeEditorHighlighter::setLanguage(const QString &language) {
    if (language == _language) return;
    _language = language;
    requestHighlight();
    emit languageChanged();
}

QColor CodeEditorHighlighter::background() const {
    return CodeTheme::monokaiSublime().background();
}
QColor CodeEditorHighlighter::foreground() const {
    return CodeTheme::monokaiSublime().foreground();
}

QString CodeEditorHighlighter::text() const {
    return _document ? _document->textDocument()->toPlainText() : QString();
}

void CodeEditorHighlighter::onContentsChanged() {
    const QString now = text();
    if (now == _lastText) return;  // formats and folds change no text
    // Folds are remembered by line number, and a changed line count may shift them onto other
    // lines; all are opened then. Edits within a line keep them.
    const bool linesMoved = now.count(u'\n') != _lastText.count(u'\n');
    // Has to be set before applyFolds(), which looks for the fences in it.
    _lastText = now;
    if (linesMoved && !_folded.isEmpty()) {
        _folded.clear();
        applyFolds();
    }
    emit foldsChanged();
    _debounce.start();
}

void CodeEditorHighlighter::requestHighlight() {
    if (!_highlighter) return;
    const QString code = text();
    const QString cached = HighlightService::instance()->cached(code, _language);
    // Null means not cached; an empty but non-null string counts as an answer.
    if (cached.isNull())
        HighlightService::instance()->request(code, _language);
    else
        onHighlighted(code, _language, cached);
}

void CodeEditorHighlighter::onHighlighted(const QString &code, const QString &language, const QString &html) {
    if (!_highlighter || language != _language || code != text()) return;
    _highlighter->styled = StyledCode::fromHljsHtml(html, CodeTheme::monokaiSublime());
    // Runs highlightBlock() for every block, so `styled` has to be in place before.
    _highlighter->rehighlight();
}

QVariantList CodeEditorHighlighter::folds() const {
    QVariantList list;
    for (const Markdown::LineRange &r : Markdown::fencedBlocks(_lastText))
        list.append(QVariantMap{{"first", r.first}, {"last", r.last}, {"folded", _folded.contains(r.first)}});
    return list;
}

void CodeEditorHighlighter::toggleFold(int line) {
    if (_folded.contains(line))
        _folded.remove(line);
    else
        _folded.insert(line);
    applyFolds();
    emit foldsChanged();
}

void CodeEditorHighlighter::applyFolds() {
    if (!_document) return;
    QTextDocument *doc = _document->textDocument();
    QSet<int> hidden;
    for (const Markdown::LineRange &r : Markdown::fencedBlocks(_lastText))
        if (_folded.contains(r.first))
            for (int l = r.first + 1; l <= r.last; ++l) hidden.insert(l);
    // Sets every block, not only the hidden ones, so lines of a fold just opened come back.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) b.setVisible(!hidden.contains(b.blockNumber()));
    // Changing visibility does not lay the text out again by itself; marking it dirty does.
    doc->markContentsDirty(0, doc->characterCount());
}
