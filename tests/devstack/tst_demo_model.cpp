// The demo model's choices: code language by question, streamed pieces that never split a
// character, page generation recognised by its prompt, and feedback that changes the last page.
#include <QJsonArray>
#include "support/process_services.h"
#include <QJsonObject>
#include <QTest>

#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_parse.h"
#include "demo_model.h"

namespace {

// Builds one chat message in the role/content shape that DemoModel takes; the tests string these
// into question lists.
QJsonObject message(const QString &role, const QString &content) {
    return {{"role", role}, {"content", content}};
}

}  // namespace

// Qt Test runs the private slots in declaration order and pairs each _data slot with its namesake,
// which then runs once per row. Q_OBJECT in a .cpp needs the .moc include at the end.
class TstDemoModel : public QObject {
    Q_OBJECT
private slots:
    void codeLanguage_data();
    void codeLanguage();
    void piecesKeepCharactersWhole();
    void pagesByRequirement_data();
    void pagesByRequirement();
    void feedbackChangesThePage();
};

void TstDemoModel::codeLanguage_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("language");
    QTest::newRow("c++ before c") << "C++ 怎么排序"
                                  << "cpp";
    QTest::newRow("javascript, not java") << "JavaScript 闭包"
                                          << "javascript";
    QTest::newRow("java") << "java 的泛型"
                          << "java";
    QTest::newRow("golang") << "go语言并发"
                            << "go";
    // A question that names no language expects python as the fallback.
    QTest::newRow("none named") << "怎么学习编程"
                                << "python";
}

void TstDemoModel::codeLanguage() {
    QFETCH(QString, question);
    QFETCH(QString, language);
    QCOMPARE(DemoModel::codeLanguage(question), language);
    const QString answer = DemoModel::answer(QJsonArray{message("user", question)});
    // The line end closes the match: for java, "```java\n" is not found in an answer fenced as
    // "```javascript".
    QVERIFY(answer.contains(QStringLiteral("```") + language + u'\n'));
    QVERIFY(answer.contains(QStringLiteral("| 方法 | 优点 | 适用场景 |")));
}

void TstDemoModel::piecesKeepCharactersWhole() {
    // In UTF-16 each emoji takes two units, so this text has 10. Plain cuts every 3 units would
    // fall at 3 and 6, both times between the halves of an emoji.
    const QString text = QStringLiteral("ab😀c😀😀d");
    const QStringList pieces = DemoModel::pieces(text, 3);
    QCOMPARE(pieces.join(QString()), text);
    // Joining can't reveal a split pair, as the halves meet again, so the ends of each piece are
    // checked too. front() and back() need non-empty pieces.
    for (const QString &p : pieces) QVERIFY2(!p.back().isHighSurrogate() && !p.front().isLowSurrogate(), qPrintable(p));
}

void TstDemoModel::pagesByRequirement_data() {
    QTest::addColumn<QString>("requirement");
    QTest::addColumn<QString>("title");
    QTest::newRow("calculator") << "做一个计算器"
                                << "计算器";
    QTest::newRow("clock") << "一个好看的时钟"
                           << "时钟";
    QTest::newRow("to-do") << "待办事项"
                           << "待办清单";
    // The tags in this requirement give the markup check at the end of pagesByRequirement
    // something to catch.
    QTest::newRow("anything else shows it") << "展示 <b>我的猫</b>"
                                            << "我的页面";
}

void TstDemoModel::pagesByRequirement() {
    QFETCH(QString, requirement);
    QFETCH(QString, title);
    const QJsonArray messages{message("system", AutoCodeContext::defaultGeneratePrompt()),
                              message("user", AutoCodeContext::requirementPrompt(requirement))};
    QVERIFY(DemoModel::isPageGeneration(messages));
    // The same wish without the app's prompts must count as an ordinary question.
    QVERIFY(!DemoModel::isPageGeneration(QJsonArray{message("user", requirement)}));
    // The app's own parser finds the three files.
    const QList<Tuple2> files = AutoCodeParse::parseChat(DemoModel::answer(messages));
    QStringList names;
    // Names keep the order of files, so an index found in one is valid in the other.
    for (const Tuple2 &f : files) names << f.item1;
    // Must come before the lookup below: a failed check leaves the test, while a missing name
    // would give indexOf -1 and an invalid at().
    QVERIFY2(names.contains(QStringLiteral("index.html")) && names.contains(QStringLiteral("style.css")) &&
                 names.contains(QStringLiteral("script.js")),
             qPrintable(names.join(u',')));
    const QString html = files.at(names.indexOf(QStringLiteral("index.html"))).item2;
    QVERIFY(html.contains(QStringLiteral("<title>") + title + QStringLiteral("</title>")));
    QVERIFY(!html.contains(QStringLiteral("<b>")));  // the requirement is shown as text, never as markup
}

void TstDemoModel::feedbackChangesThePage() {
    const QJsonArray first{message("system", AutoCodeContext::defaultGeneratePrompt()),
                           message("user", AutoCodeContext::requirementPrompt(QStringLiteral("做一个计算器")))};
    const QString page = DemoModel::answer(first);
    // A copy, so appending leaves first as it was. The history becomes system, requirement, page,
    // feedback.
    QJsonArray again = first;
    again.append(message("assistant", page));
    again.append(
        message("user", AutoCodeContext::feedbackPrompt(appPlatform(), appRandom(), QStringLiteral("按钮大一点"))));
    const QString changed = DemoModel::answer(again);
    QVERIFY(changed != page);
    // The page must still be the calculator, although the newest message only asks for bigger
    // buttons.
    QVERIFY(changed.contains(QStringLiteral("<title>计算器</title>")));
    QVERIFY(changed.contains(QStringLiteral("已按反馈修改：按钮大一点")));
}

QTEST_GUILESS_MAIN(TstDemoModel)
#include "tst_demo_model.moc"
