/*
 * Reads a highlight.js stylesheet into weighted rules and works out the text format of a node from
 * its classes and those of the nodes around it. fromCss() cuts the text at braces, commas and
 * blanks and keeps selectors made of classes alone. format() then goes from the outermost node
 * inwards and merges what each node's own rules give, so inner settings win over inherited ones.
 */
#include "components/highlight/code_theme.h"

#include <QFile>
#include <QRegularExpression>

#include "components/highlight/highlight_log.h"

namespace {

// A missing resource gives a null string, from which fromCss() builds a theme without rules, black
// on white.
QString readResource(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcHighlight, "code is shown in plain colours: the theme %s is missing from the build",
                  qPrintable(path));
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// ".hljs-title.class_" → {"hljs-title", "class_"}; empty when the part names an element.
QStringList compound(const QString &part) {
    if (!part.startsWith(u'.')) return {};
    return part.split(u'.', Qt::SkipEmptyParts);
}

bool contains(const QStringList &have, const QStringList &need) {
    // Extra classes in `have` and the order of the names do not matter; an empty `need` matches
    // everything.
    for (const QString &c : need)
        if (!have.contains(c)) return false;
    return true;
}

struct Declarations {
    QTextCharFormat format;
    QColor background;
    bool hasBackground = false;
};

Declarations parseDeclarations(const QString &body) {
    Declarations d;
    for (const QString &decl : body.split(u';', Qt::SkipEmptyParts)) {
        const int colon = decl.indexOf(u':');
        // The blank text after the last semicolon has no colon and is skipped here.
        if (colon < 0) continue;
        const QString name = decl.left(colon).trimmed().toLower();
        const QString value = decl.mid(colon + 1).trimmed();
        if (name == u"color") {
            d.format.setForeground(QColor(value));
        } else if (name == u"background" || name == u"background-color") {
            d.background = QColor(value);
            // A value QColor cannot read, such as a url(), does not count as a background.
            d.hasBackground = d.background.isValid();
            if (d.hasBackground) d.format.setBackground(d.background);
        } else if (name == u"font-style") {
            d.format.setFontItalic(value == u"italic");
        } else if (name == u"font-weight") {
            d.format.setFontWeight(value == u"bold" ? QFont::Bold : QFont::Normal);
        } else if (name == u"text-decoration") {
            d.format.setFontUnderline(value.contains(u"underline"));
        }
    }
    return d;
}

}  // namespace

CodeTheme CodeTheme::fromCss(const QString &css) {
    CodeTheme theme;
    QString text = css;
    // Comments go first, since a brace or comma inside one would upset the splitting below. The
    // lazy match ends at the nearest close, and the dot has to cross line ends.
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    int order = 0;
    for (const QString &block : text.split(u'}', Qt::SkipEmptyParts)) {
        const int brace = block.indexOf(u'{');
        // What follows the last closing brace has no opening one and is no rule.
        if (brace < 0) continue;
        const Declarations decls = parseDeclarations(block.mid(brace + 1));
        // Selectors that share a block each become a rule of their own with the same format.
        for (const QString &selector : block.left(brace).split(u',', Qt::SkipEmptyParts)) {
            const QStringList parts = selector.simplified().split(u' ', Qt::SkipEmptyParts);
            if (parts.isEmpty()) continue;
            // The bare root selector sets the theme's colours and makes no rule. Each colour is
            // replaced only when the block gives one, so a later root block with just a background
            // keeps the foreground.
            if (parts.size() == 1 && parts.first() == u".hljs") {
                if (decls.format.hasProperty(QTextFormat::ForegroundBrush))
                    theme._foreground = decls.format.foreground().color();
                if (decls.hasBackground) theme._background = decls.background;
                continue;
            }
            Rule rule;
            bool ok = true;
            for (const QString &part : parts) {
                const QStringList classes = compound(part);
                // One part that names an element drops the whole selector: "pre code.hljs" adds no
                // rule.
                if (classes.isEmpty()) {
                    ok = false;
                    break;
                }
                rule.chain.append(classes);
                // The weight is the number of classes in the chain: ".hljs-title" weighs 1,
                // ".hljs-title.class_" and ".hljs-meta .hljs-string" weigh 2 each.
                rule.weight += int(classes.size());
            }
            if (!ok) continue;
            rule.format = decls.format;
            rule.format.clearBackground();  // token backgrounds are not drawn, only the block's
            rule.order = order++;
            theme._rules.append(rule);
        }
    }
    return theme;
}

QTextCharFormat CodeTheme::ownFormat(const QVector<QStringList> &ancestors, const QStringList &classes) const {
    // Apply matching rules from light to heavy, equal weights in source order, so the winner is last.
    QVector<const Rule *> matched;
    for (const Rule &rule : _rules) {
        if (!contains(classes, rule.chain.last())) continue;
        // The last link was matched against the node itself, so the search starts at the one
        // before it. A chain of one starts at -1 and matches at once; a chain of two starts at 0
        // and needs one fitting ancestor.
        int need = int(rule.chain.size()) - 2;
        // Goes from the nearest ancestor outwards and may skip some, as a CSS descendant selector
        // does. Each ancestor satisfies at most one link.
        for (int i = int(ancestors.size()) - 1; i >= 0 && need >= 0; --i)
            if (contains(ancestors[i], rule.chain[need])) --need;
        if (need < 0) matched.append(&rule);
    }
    // The sort must be stable: rules of equal weight have to keep their source order for the later
    // one to win the merge.
    std::stable_sort(matched.begin(), matched.end(),
                     [](const Rule *a, const Rule *b) { return a->weight < b->weight; });
    QTextCharFormat f;
    for (const Rule *rule : matched) f.merge(rule->format);
    return f;
}

QTextCharFormat CodeTheme::format(const QVector<QStringList> &ancestors, const QStringList &classes) const {
    QTextCharFormat f;
    QVector<QStringList> outer;
    for (const QStringList &a : ancestors) {
        // Each ancestor is formatted with just the nodes outside it as its own ancestors, so it
        // joins `outer` after its turn.
        f.merge(ownFormat(outer, a));
        outer.append(a);
    }
    f.merge(ownFormat(ancestors, classes));
    return f;
}

const CodeTheme &CodeTheme::atomOneLight() {
    // Parsed at the first call and shared from then on.
    static const CodeTheme theme = fromCss(readResource(QStringLiteral(":/xingyu/hljs/atom-one-light.css")));
    return theme;
}

const CodeTheme &CodeTheme::monokaiSublime() {
    static const CodeTheme theme = fromCss(readResource(QStringLiteral(":/xingyu/hljs/monokai-sublime.css")));
    return theme;
}
