// The small apps of the demo model's page generation.
#include <QStringList>

#include "demo_model.h"

namespace {

// The ampersand goes first: done last, it would hit the ampersands the other two replacements add,
// and "a<b" would end as "a&amp;lt;b" instead of "a&lt;b". Quotes stay as they are, so the result
// belongs between tags, not inside an attribute value.
QString escaped(QString text) {
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

// One entry of the answer format: the name alone on its line, then the fenced code. The trailing
// blank line keeps the next file's name apart from this closing fence.
QString file(const QString &name, const QString &language, const QString &code) {
    return name + QStringLiteral("\n```") + language + u'\n' + code + QStringLiteral("\n```\n\n");
}

// The three-argument arg fills all places in one pass, so a "%2" typed by the user inside body or
// feedbackNote stays plain text. Nothing is escaped here: callers pass finished HTML. The script
// tag stands last in the body because the scripts look up their elements as soon as they run.
QString htmlPage(const QString &title, const QString &body, const QString &feedbackNote) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>%1</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
               "<main class=\"app\">\n<h1>%1</h1>\n%2%3</main>\n<script src=\"script.js\"></script>\n"
               "</body>\n</html>")
        .arg(title, body, feedbackNote);
}

// One sheet serves all the apps, so it also holds rules for ids that only some pages have. The
// accent fills both "%1" places; in CSS added here, a percent sign directly followed by a digit
// would count as a place too.
QString style(const QString &accent) {
    return QStringLiteral(
               "body { font-family: sans-serif; background: #f4f6fb; margin: 0; }\n"
               ".app { max-width: 420px; margin: 40px auto; padding: 24px; background: #fff; "
               "border-radius: 12px; box-shadow: 0 4px 16px rgba(0,0,0,.08); }\n"
               "h1 { color: %1; font-size: 22px; }\n"
               "button { background: %1; color: #fff; border: 0; border-radius: 6px; padding: 10px; "
               "margin: 3px; font-size: 16px; cursor: pointer; }\n"
               ".feedback { color: #666; font-size: 13px; border-top: 1px solid #eee; padding-top: 8px; }\n"
               "#display, #clock { font-size: 32px; text-align: right; margin: 12px 0; }\n"
               "ul { padding-left: 20px; }\n")
        .arg(accent);
}

}  // namespace

namespace DemoModel {

QString pageFor(const QString &requirement, const QString &feedback) {
    // A feedback round changes the page visibly: another accent colour and a note of the request.
    const QString accent = feedback.isEmpty() ? QStringLiteral("#3b6ef5") : QStringLiteral("#e0574f");
    // Without feedback the note is empty and its place in htmlPage vanishes.
    const QString note = feedback.isEmpty()
                             ? QString()
                             : QStringLiteral("<p class=\"feedback\">已按反馈修改：%1</p>\n").arg(escaped(feedback));
    // Each branch sets all three together: the script finds its elements by the ids in body, so an
    // id changed in one must change in the other.
    QString title, body, script;
    if (requirement.contains(QStringLiteral("计算器")) ||
        requirement.contains(QLatin1String("calculator"), Qt::CaseInsensitive)) {
        title = QStringLiteral("计算器");
        body = QStringLiteral("<div id=\"display\">0</div>\n<div id=\"keys\"></div>\n");
        // The keys are built from one string, a button per character. Pressing 7, *, 6 collects
        // "7*6"; "=" replaces it with "42", which the next key extends. "C" empties the
        // expression, and an empty one is shown as 0.
        script = QStringLiteral(
            "const display = document.getElementById('display');\n"
            "const keys = '789/456*123-0.=+C'.split('');\n"
            "let expr = '';\n"
            "for (const k of keys) {\n"
            "  const b = document.createElement('button');\n"
            "  b.textContent = k;\n"
            "  b.onclick = () => {\n"
            "    if (k === 'C') expr = '';\n"
            "    else if (k === '=') { try { expr = String(Function('return (' + expr + ')')()); } catch (e) { expr = "
            "'错误'; } }\n"
            "    else expr += k;\n"
            "    display.textContent = expr || '0';\n"
            "  };\n"
            "  document.getElementById('keys').appendChild(b);\n"
            "}\n");
    } else if (requirement.contains(QStringLiteral("时钟")) ||
               requirement.contains(QLatin1String("clock"), Qt::CaseInsensitive)) {
        title = QStringLiteral("时钟");
        body = QStringLiteral("<div id=\"clock\">--:--:--</div>\n<p id=\"date\"></p>\n");
        // tick runs once by hand because setInterval waits a full second before its first call;
        // until then the page would show the dashes.
        script = QStringLiteral(
            "function tick() {\n"
            "  const now = new Date();\n"
            "  document.getElementById('clock').textContent = now.toLocaleTimeString('zh-CN');\n"
            "  document.getElementById('date').textContent = now.toLocaleDateString('zh-CN');\n"
            "}\n"
            "tick();\nsetInterval(tick, 1000);\n");
    } else if (requirement.contains(QStringLiteral("待办")) ||
               requirement.contains(QLatin1String("todo"), Qt::CaseInsensitive)) {
        title = QStringLiteral("待办清单");
        body = QStringLiteral(
            "<input id=\"item\" placeholder=\"要做什么？\">\n<button id=\"add\">添加</button>\n"
            "<ul id=\"list\"></ul>\n");
        // The items live in the browser's localStorage as a JSON array, with "[]" standing in on
        // the first visit. Each change goes through save, which stores the array and rebuilds the
        // list, so the click handlers get fresh indexes after a removal.
        script = QStringLiteral(
            "const list = document.getElementById('list');\n"
            "const items = JSON.parse(localStorage.getItem('todo') || '[]');\n"
            "function render() {\n"
            "  list.innerHTML = '';\n"
            "  items.forEach((text, i) => {\n"
            "    const li = document.createElement('li');\n"
            "    li.textContent = text;\n"
            "    li.onclick = () => { items.splice(i, 1); save(); };\n"
            "    list.appendChild(li);\n"
            "  });\n"
            "}\n"
            "function save() { localStorage.setItem('todo', JSON.stringify(items)); render(); }\n"
            "document.getElementById('add').onclick = () => {\n"
            "  const input = document.getElementById('item');\n"
            "  if (input.value.trim()) { items.push(input.value.trim()); input.value = ''; save(); }\n"
            "};\n"
            "render();\n");
    } else {
        // No keyword matched: the page quotes the requirement back, escaped since it lands in the
        // HTML, so even an unknown request gives a working page with a button.
        title = QStringLiteral("我的页面");
        body = QStringLiteral(
                   "<p>你的需求：</p>\n<blockquote id=\"requirement\">%1</blockquote>\n"
                   "<button id=\"hello\">点我</button>\n<p id=\"out\"></p>\n")
                   .arg(escaped(requirement));
        script = QStringLiteral(
            "document.getElementById('hello').onclick = () => {\n"
            "  document.getElementById('out').textContent = '你好，这是演示模型生成的页面！';\n"
            "};\n");
    }
    // The names must stay equal to the href and src that htmlPage writes, or the page loses its
    // style and script.
    return QStringLiteral("下面是完整的实现，所有文件位于同一目录。\n\n") +
           file(QStringLiteral("index.html"), QStringLiteral("html"), htmlPage(title, body, note)) +
           file(QStringLiteral("style.css"), QStringLiteral("css"), style(accent)) +
           file(QStringLiteral("script.js"), QStringLiteral("javascript"), script);
}

}  // namespace DemoModel
