/*
 * Produces the demo's model replies from fixed text, with no language model behind them. A
 * conversation whose system prompt asks for a page goes to the page generator with a requirement
 * and the latest feedback; any other gets a Markdown answer built around the last user message,
 * with a code sample in the language its words suggest. A matching thinking text and a splitter
 * that cuts text into pieces for streaming complete it. Nothing is kept between calls, so the same
 * messages choose the same path.
 */
#include "demo_model.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Searches from the end, so the newest user message wins over earlier ones. With no user message,
// or content that is not a string, the result is empty and the callers put in a default topic.
QString lastUserText(const QJsonArray &messages) {
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject m = messages.at(i).toObject();
        if (m.value(QLatin1String("role")).toString() == QLatin1String("user"))
            return m.value(QLatin1String("content")).toString();
    }
    return {};
}

// The user's words inside the feedback prompt ("...requests:\n<words>\nPlease solve...").
QString feedbackOf(const QString &content) {
    static const QString before = QStringLiteral("feedbacks and requests:\n");
    static const QString after = QStringLiteral("\nPlease solve");
    const qsizetype start = content.indexOf(before);
    if (start < 0) return content.trimmed();
    const qsizetype from = start + before.size();
    const qsizetype end = content.indexOf(after, from);
    // Without the closing marker, -1 makes mid take everything to the end. With both markers,
    // "requests:\nmake it blue\nPlease solve" yields "make it blue".
    return content.mid(from, end < 0 ? -1 : end - from).trimmed();
}

struct Sample {
    const char *language;
    const char *code;
};

QString sampleCode(const QString &language) {
    static const Sample samples[] = {
        {"python", "def greet(name: str) -> str:\n    return f\"你好，{name}！\"\n\nprint(greet(\"星屿\"))"},
        {"java",
         "public class Hello {\n    public static void main(String[] args) {\n        "
         "System.out.println(\"你好，星屿！\");\n    }\n}"},
        {"cpp",
         "#include <iostream>\n\nint main() {\n    std::cout << \"你好，星屿！\" << std::endl;\n    return 0;\n}"},
        {"javascript", "function greet(name) {\n  return `你好，${name}！`;\n}\n\nconsole.log(greet('星屿'));"},
        {"rust", "fn main() {\n    println!(\"你好，星屿！\");\n}"},
        {"go", "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Println(\"你好，星屿！\")\n}"},
        {"sql", "SELECT name, COUNT(*) AS total\nFROM messages\nGROUP BY name\nORDER BY total DESC;"},
        {"bash", "#!/usr/bin/env bash\nfor i in 1 2 3; do\n  echo \"你好，星屿 $i\"\ndone"},
    };
    for (const Sample &s : samples)
        if (language == QLatin1String(s.language)) return QString::fromUtf8(s.code);
    // The first entry serves any language not listed, so Python has to stay first to agree with
    // the default of codeLanguage.
    return QString::fromUtf8(samples[0].code);
}

}  // namespace

namespace DemoModel {

// The first matching rule decides, so a question naming both C++ and Java gets cpp. The patterns
// are in lower case, hence the lowered copy. The word boundaries keep "javascript" from matching
// java and "django" from matching go. Every name returned here should have an entry in sampleCode.
QString codeLanguage(const QString &question) {
    const QString q = question.toLower();
    static const QList<QPair<QRegularExpression, QString>> rules{
        {QRegularExpression(QStringLiteral("c\\+\\+|cpp")), QStringLiteral("cpp")},
        {QRegularExpression(QStringLiteral("javascript|\\bjs\\b|前端|node")), QStringLiteral("javascript")},
        {QRegularExpression(QStringLiteral("\\bjava\\b")), QStringLiteral("java")},
        {QRegularExpression(QStringLiteral("rust")), QStringLiteral("rust")},
        {QRegularExpression(QStringLiteral("golang|\\bgo\\b|go语言")), QStringLiteral("go")},
        {QRegularExpression(QStringLiteral("\\bsql\\b|数据库")), QStringLiteral("sql")},
        {QRegularExpression(QStringLiteral("shell|bash|脚本")), QStringLiteral("bash")},
    };
    for (const auto &[re, language] : rules)
        if (re.match(q).hasMatch()) return language;
    return QStringLiteral("python");
}

QString answer(const QJsonArray &messages) {
    if (isPageGeneration(messages)) return pageAnswer(messages);
    QString question = lastUserText(messages);
    const bool withNet = question.contains(QStringLiteral("来自网络的最新信息"));
    // The web-search preamble comes first; the question itself is the last paragraph.
    if (withNet) question = question.section(u'\n', -1).trimmed();
    QString topic = question.simplified();
    // A question of 30 characters is shown as its first 24 and an ellipsis; one of exactly 24
    // stays whole.
    if (topic.size() > 24) topic = topic.left(24) + QStringLiteral("…");
    if (topic.isEmpty()) topic = QStringLiteral("你的问题");
    // Judged by the full question and not the shortened topic, so a language named after the 24th
    // character still counts. The search results were cut off above and have no say.
    const QString language = codeLanguage(question);

    QString text;
    text += QStringLiteral("## 关于「%1」\n\n").arg(topic);
    text += QStringLiteral("这是星屿本地演示模型的回答：内容固定，用来展示流式输出与 Markdown 排版。");
    if (withNet) text += QStringLiteral("本次回答参考了网络搜索的结果。");
    text += QStringLiteral("\n\n### 要点\n\n");
    text += QStringLiteral("- **理解问题**：先弄清「%1」真正要解决什么。\n").arg(topic);
    text += QStringLiteral("- **拆分步骤**：把大问题拆成可以验证的小步骤。\n");
    text += QStringLiteral("- **动手验证**：每完成一步，就用例子检查结果。\n\n");
    text += QStringLiteral("### 对比\n\n| 方法 | 优点 | 适用场景 |\n|---|---|---|\n");
    text += QStringLiteral("| 直接实现 | 简单直观 | 小规模问题 |\n");
    text += QStringLiteral("| 分而治之 | 结构清晰 | 复杂问题 |\n\n");
    // Both values go in with one arg call, which replaces the markers in a single pass; a %1
    // within the sample code would not be taken for a marker.
    text += QStringLiteral("### 示例代码\n\n```%1\n%2\n```\n\n").arg(language, sampleCode(language));
    text += QStringLiteral("> 提示：回答来自 xingyu-devstack 演示栈，并非真实的语言模型。");
    return text;
}

// Uses only the last line of the user's message, which skips a web-search preamble without testing
// for it. Shortening follows the same 24-character rule as answer.
QString thinking(const QJsonArray &messages) {
    QString topic = lastUserText(messages).section(u'\n', -1).simplified();
    if (topic.size() > 24) topic = topic.left(24) + QStringLiteral("…");
    if (topic.isEmpty()) topic = QStringLiteral("这个问题");
    return QStringLiteral(
               "用户问的是「%1」。先想想真正要解决的是什么：拆成几个小步骤，每一步都能验证。"
               "再想想用什么例子说明最清楚，最后按要点、对比和示例代码组织回答。")
        .arg(topic);
}

// A page request is recognised by one phrase of the app's system prompt, matched with its exact
// case. If the app rewords that phrase, such requests get the ordinary Markdown answer.
bool isPageGeneration(const QJsonArray &messages) {
    for (const QJsonValue &v : messages) {
        const QJsonObject m = v.toObject();
        if (m.value(QLatin1String("role")).toString() == QLatin1String("system") &&
            m.value(QLatin1String("content")).toString().contains(QLatin1String("FILENAME is the lowercase file name")))
            return true;
    }
    return false;
}

QString pageAnswer(const QJsonArray &messages) {
    // The requirement is the first "My requirement is:" message; later user messages are feedback.
    QString requirement;
    // Overwritten by each later message, so only the newest feedback reaches the page. After a
    // requirement, "make it blue" and "make it red", the page gets "make it red". A second message
    // with the requirement heading changes neither value.
    QString feedback;
    for (const QJsonValue &v : messages) {
        const QJsonObject m = v.toObject();
        if (m.value(QLatin1String("role")).toString() != QLatin1String("user")) continue;
        const QString content = m.value(QLatin1String("content")).toString();
        static const QString head = QStringLiteral("My requirement is:\n");
        if (content.startsWith(head) && requirement.isEmpty())
            requirement = content.mid(head.size()).trimmed();
        else if (!content.startsWith(head))
            feedback = feedbackOf(content);
    }
    // With no heading found, or nothing after it, the last user message serves as the requirement.
    if (requirement.isEmpty()) requirement = lastUserText(messages).trimmed();
    return pageFor(requirement, feedback);
}

// Splits text into pieces of at most size UTF-16 units, or one more where a surrogate pair would
// be cut; joined again they give the text unchanged. Size must be at least 1, or the loop would
// not advance. An empty text gives an empty list.
QStringList pieces(const QString &text, int size) {
    QStringList out;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype n = std::min<qsizetype>(size, text.size() - at);
        // A piece must not end between the halves of a pair. With size 2, "a😀b" has four units, so
        // the first piece grows to three, "a😀", and the second is "b".
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) ++n;
        out << text.mid(at, n);
        at += n;
    }
    return out;
}

}  // namespace DemoModel
