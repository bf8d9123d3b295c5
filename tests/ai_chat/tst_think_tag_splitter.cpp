// A leading <think>…</think> in a local model's answer: split off whatever the pieces, and nothing
// else that merely looks like a tag is taken from the answer.
#include <QTest>

#include "ai_chat/repository/think_tag_splitter.h"

// Feeds ThinkTagSplitter the same text under many cuttings and checks that answer and reasoning
// come out the same each time. A data row gives the text and both expected parts. For each cutting
// a new splitter gets the pieces in order, adding to two strings, and finish() is called before
// they are compared.
class TstThinkTagSplitter : public QObject {
    Q_OBJECT
private slots:
    void splitsOnlyALeadingThink_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reasoning");
        // The blank lines after the closing tag belong to neither part. Plain literals work in
        // these rows because Qt Test stores them as QString decoded from UTF-8.
        QTest::newRow("think then answer") << "<think>想一想</think>\n\n答案"
                                           << "答案"
                                           << "想一想";
        QTest::newRow("blank lines before the tag") << "\n \n<think>想</think>答"
                                                    << "答"
                                                    << "想";
        QTest::newRow("no think") << "普通回答"
                                  << "普通回答"
                                  << "";
        QTest::newRow("html answer") << "<b>粗体</b> 文字"
                                     << "<b>粗体</b> 文字"
                                     << "";
        // Matches the tag for six characters, then has "i" where ">" would close it, so all of it
        // goes back to the answer.
        QTest::newRow("thinking tag is no think") << "<thinking>x</thinking>"
                                                  << "<thinking>x</thinking>"
                                                  << "";
        QTest::newRow("a think later is answer text") << "答 <think>不是</think>"
                                                      << "答 <think>不是</think>"
                                                      << "";
        QTest::newRow("unclosed think is all thinking") << "<think>想到一半"
                                                        << ""
                                                        << "想到一半";
        // "</thin" matches six characters of the closing tag before the space breaks it; those
        // characters must return to the reasoning.
        QTest::newRow("closing tag look-alike inside") << "<think>a</thin b</think>c"
                                                       << "c"
                                                       << "a</thin b";
        // Could still become a tag until the input ends, so it counts as answer text only once
        // finish() is called.
        QTest::newRow("only the start of a tag") << "<thi"
                                                 << "<thi"
                                                 << "";
        QTest::newRow("empty think") << "<think></think>答"
                                     << "答"
                                     << "";
    }
    void splitsOnlyALeadingThink() {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(QString, reasoning);
        // Whole, one character at a time, and cut at every place in two.
        QList<QList<qsizetype>> cuttings{{}};
        QList<qsizetype> each;
        // Starts at 1 and stops before the length, so no piece is empty. "<thi" gives cuts 1, 2
        // and 3, making five cuttings with the whole text and the one-by-one run.
        for (qsizetype i = 1; i < text.size(); ++i) {
            each << i;
            cuttings << QList<qsizetype>{i};
        }
        cuttings << each;
        for (const QList<qsizetype> &cuts : cuttings) {
            ThinkTagSplitter splitter;
            QString gotAnswer, gotReasoning;
            qsizetype from = 0;
            for (qsizetype cut : cuts) {
                splitter.feed(QStringView(text).sliced(from, cut - from), gotAnswer, gotReasoning);
                from = cut;
            }
            // The loop ends at the last cut, so this feeds the rest; with no cuts it is the entire
            // text.
            splitter.feed(QStringView(text).sliced(from), gotAnswer, gotReasoning);
            splitter.finish(gotAnswer, gotReasoning);
            QCOMPARE(gotAnswer, answer);
            QCOMPARE(gotReasoning, reasoning);
        }
    }
};

QTEST_GUILESS_MAIN(TstThinkTagSplitter)
#include "tst_think_tag_splitter.moc"
