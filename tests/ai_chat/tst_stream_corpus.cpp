// Stream bodies as model services send them, through the client's reader whole and split at every
// byte: the same kept text, cost, end and notice however the network splits the bytes.
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "stream_bodies.h"
#include "stream_corpus.h"
#include "support/test_services.h"

namespace {

// Reads recorded stream bodies through Utf8StreamDecoder and ChatStreamRequest, and reduces each
// reading to a Seen that can be compared with the corpus's expected values. read() does this for
// one set of cuts, and corpus() repeats it for the uncut body, each single cut and a series of
// random cuts. describe() turns a Seen into one line, so a failure shows its fields together.
struct Seen {
    QString result;
    QString answer;
    int cost = 0;
    QString notice;
    QString reasoning;
    bool operator==(const Seen &) const = default;
};

QString describe(const Seen &s) {
    return QStringLiteral("%1 | %2 | %3 | %4 | thinking: %5")
        .arg(s.result, s.answer)
        .arg(s.cost)
        .arg(s.notice, s.reasoning);
}

// The body read as the connection reads it, in pieces ending at ends; what the caller keeps.
Seen read(const QByteArray &body, QList<qsizetype> ends) {
    RecordingToastSink toasts;
    ChatStreamRequest request(Toast(toasts), ChatContext{ChatEntry::user(QStringLiteral("hi"))}, 1.0, 32, 1 << 20, {},
                              {});
    Utf8StreamDecoder decoder;
    QString decoded;
    qsizetype from = 0;
    // The list is taken by value, so adding the end of the body leaves the caller's cuts
    // unchanged.
    ends.append(body.size());
    for (const qsizetype end : ends) {
        const QStringView text = decoder.decode(QByteArrayView(body).sliced(from, end - from), decoded);
        if (!text.isEmpty()) request.onDataReceive(text);
        from = end;
    }
    request.onBodyEnd();
    Seen seen;
    const QString final = request.finalText();
    // The final text is only a marker here, so the answer comes from content() and the cost from
    // the running count; pricing the marker would give a wrong charge.
    if (final == OpenAiMarkers::cancel) {
        // The caller keeps the text of the last progress and charges its running cost.
        seen = {final, request.content(), request.runningCost(), {}, {}};
    } else if (final.startsWith(QStringLiteral("::::||"))) {
        // Only the result is set, so for these markers the expected answer stays empty and the
        // cost stays 0.
        seen.result = final;
    } else {
        seen = {QStringLiteral("answer"), final, request.costTokens(final), {}, request.reasoning()};
    }
    QStringList notices;
    for (const auto &shown : toasts.shown) notices.append(shown.text);
    // Set after the branches, since two of them assign a whole Seen and would wipe an earlier
    // notice. Several toasts are joined with a bar; none gives an empty string.
    seen.notice = notices.join(u'|');
    return seen;
}

}  // namespace

class TstStreamCorpus : public QObject {
    Q_OBJECT
private slots:
    // Set once before the first test: a body of n bytes is read n + 102 times, which would repeat
    // debug output as often.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("xingyu.ai_chat.stream.debug=false")); }
    void init() { resetTestProcess(); }
    void cleanup() { resetTestProcess(); }
    void corpus_data();
    void corpus();
};

void TstStreamCorpus::corpus_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("cost");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("reasoning");
    const QList<CorpusBody> bodies = streamCorpus();
    // Stops a corpus that came back too short from passing with hardly any rows.
    QVERIFY(bodies.size() >= 13);
    for (const CorpusBody &b : bodies)
        QTest::newRow(qPrintable(b.name)) << b.bytes << b.result << b.answer << b.cost << b.notice << b.reasoning;
}

void TstStreamCorpus::corpus() {
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    QFETCH(QString, answer);
    QFETCH(int, cost);
    QFETCH(QString, notice);
    QFETCH(QString, reasoning);
    const Seen expected{result, answer, cost, notice, reasoning};
    const Seen whole = read(body, {});
    // The uncut reading is checked first, so wrong expectations show up as such and not as a
    // failure of splitting.
    QCOMPARE(describe(whole), describe(expected));
    for (qsizetype at = 0; at <= body.size(); ++at) {
        const Seen split = read(body, {at});
        if (!(split == expected)) QFAIL(qPrintable(QStringLiteral("split at %1: %2").arg(at).arg(describe(split))));
    }
    QRandomGenerator random(29);
    for (int round = 0; round < 100; ++round) {
        // The last argument cycles from 2 to 31, and the fixed seed makes a reported round
        // repeatable.
        const QList<qsizetype> cuts = randomCuts(random, body.size(), 2 + round % 30);
        const Seen split = read(body, cuts);
        if (!(split == expected)) QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(describe(split))));
    }
}

QTEST_GUILESS_MAIN(TstStreamCorpus)
#include "tst_stream_corpus.moc"
