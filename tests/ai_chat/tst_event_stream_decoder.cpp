// The body handling on its own: UTF-8 reads against Qt's decoder, and the delta-step scan against
// the full parser on recorded and mutated steps, whole and cut.
#include <QRandomGenerator>
#include <QTest>

#include "ai_chat/repository/delta_step.h"
#include "ai_chat/repository/event_stream_decoder.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "stream_bodies.h"
#include "support/fake_openai.h"

namespace {
// What each reading yields for a body split at cuts: the texts in order and how it ended.
QStringList decode(EventStreamDecoder::Reading reading, const QString &body, const QList<qsizetype> &cuts) {
    EventStreamDecoder decoder(reading);
    QStringList out;
    QString text;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(body.size());
    for (const qsizetype end : ends) {
        const auto outcome = decoder.onChunk(QStringView(body).mid(from, end - from), false, text);
        if (outcome.kind == EventStreamDecoder::Outcome::Kind::Error)
            return out << QStringLiteral("error ") + outcome.text;
        from = end;
    }
    const auto outcome = decoder.finish(text);
    if (outcome.kind == EventStreamDecoder::Outcome::Kind::Error) return out << QStringLiteral("error ") + outcome.text;
    return out << text;
}
}  // namespace

class TstEventStreamDecoder : public QObject {
    Q_OBJECT
private slots:
    void utf8ReadsDecodeAsQtDoes();
    void scanMatchesFullParser();
    void scanOfMutatedStepsMatchesFullParser();
};

// Byte streams of well-formed text, byte order marks, noncharacters and malformed or cut
// sequences, split at random: each read gives Qt's decoder's text, error and unfinished state.
void TstEventStreamDecoder::utf8ReadsDecodeAsQtDoes() {
    const QList<QByteArray> fragments{"data: {\"content\":\"",
                                      "abcdefghijklmnop",
                                      "\xc3\xa9",
                                      "\xe4\xb8\xad\xe6\x96\x87",
                                      "\xf0\x9f\x91\xa9\xe2\x80\x8d",
                                      "\xef\xbb\xbf",
                                      "\xef\xbf\xbe",
                                      "\xf4\x8f\xbf\xbf",
                                      "\xed\x9f\xbf",
                                      "\n\n",
                                      "\x80",
                                      "\xc0\x80",
                                      "\xc1\xbf",
                                      "\xe0\x9f\xbf",
                                      "\xed\xa0\x80",
                                      "\xf0\x8f\xbf\xbf",
                                      "\xf4\x90\x80\x80",
                                      "\xf5\x80\x80\x80",
                                      "\xff",
                                      "\xe4\xb8",
                                      "\xf0\x9f"};
    const int wellFormed = 10;  // the fragments before this index
    QRandomGenerator random(5);
    for (int round = 0; round < 4000; ++round) {
        QByteArray body;
        const bool clean = round % 2 == 0;
        for (int i = random.bounded(1, 12); i > 0; --i)
            body += fragments.at(random.bounded(clean ? wellFormed : int(fragments.size())));
        Utf8StreamDecoder decoder;
        Utf8StreamDecoder reference;  // Qt's decoder alone
        QString buffer;
        QList<qsizetype> ends = randomCuts(random, body.size(), 1 + round % 6);
        ends.append(body.size());
        qsizetype from = 0;
        for (const qsizetype end : ends) {
            const QByteArray read = body.sliced(from, end - from);
            from = end;
            const bool wasMalformed = decoder.malformed();
            const QStringView text = decoder.decode(read, buffer);
            const QString expected = reference.decode(read);
            // The read that breaks the input keeps what came before its first malformed sequence
            // (Qt marks each one with a replacement character; the fragments hold no real one).
            const bool beforeErrorWrong = !wasMalformed && decoder.malformed() &&
                                          decoder.textBeforeError() != expected.first(expected.indexOf(QChar(0xfffd)));
            if (text != expected || decoder.malformed() != reference.malformed() ||
                decoder.unfinished() != reference.unfinished() || beforeErrorWrong)
                QFAIL(qPrintable(
                    QStringLiteral("%1 at %2").arg(QString::fromLatin1(body.toHex()), QString::number(end))));
        }
        if (clean) QVERIFY(!decoder.malformed());
    }
    // Every code point, read whole after a first read.
    QByteArray all;
    for (char32_t c = 1; c <= 0x10ffff; ++c)
        if (!QChar::isSurrogate(c)) all += QString::fromUcs4(&c, 1).toUtf8();
    Utf8StreamDecoder decoder;
    QString buffer;
    QCOMPARE(decoder.decode(QByteArray("x"), buffer), QStringLiteral("x"));
    QCOMPARE(decoder.decode(all, buffer), QString::fromUtf8(all));
    QVERIFY(!decoder.malformed());
}

void TstEventStreamDecoder::scanMatchesFullParser() {
    // Recorded shapes: the usual stream, ASCII escapes, a pretty-printed error body, CRLF lines,
    // steps of other shapes (message, null or numeric content, keys reordered or repeated,
    // exponents, nested extras) and a body that stops inside a step.
    const QString usual = QString::fromUtf8(trickyBody());
    const QStringList bodies{
        usual,
        QString(usual).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
        QStringLiteral(
            "{\n    \"error\": {\n        \"message\": \"This model's maximum context length is 4097 tokens\",\n"
            "        \"type\": \"invalid_request_error\",\n        \"code\": \"context_length_exceeded\"\n    }\n}\n"),
        QStringLiteral("data: {\"choices\":[{\"message\":{\"content\":\"m\\n\"}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":5}}]}\n\n"
                       "data: "
                       "{\"x\":[1,2.5,-0,{\"y\":[true,false,null]}],\"choices\":[{\"delta\":{\"role\":\"a\","
                       "\"content\":\"r\"}},{\"delta\":{}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"a\",\"content\":\"b\"}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"e\"}}],\"n\":1e3}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"\\ud800\"}}]}\n\n"
                       "data: {\"choi\\u0063es\":[{\"delta\":{\"content\":\"k\"}}]}\n\n"
                       "data:  { \"choices\" : [ { \"delta\" : { \"content\" : \"w\" } } ] } \n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]} tail\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"cut"),
    };
    QRandomGenerator random(7);
    for (const QString &body : bodies) {
        const QStringList reference = decode(EventStreamDecoder::Reading::FullParser, body, {});
        QCOMPARE(decode(EventStreamDecoder::Reading::Scan, body, {}), reference);
        for (int round = 0; round < 200; ++round) {
            const QList<qsizetype> cuts = randomCuts(random, body.size(), 1 + round % 12);
            QCOMPARE(decode(EventStreamDecoder::Reading::Scan, body, cuts),
                     decode(EventStreamDecoder::Reading::FullParser, body, cuts));
        }
    }
}

void TstEventStreamDecoder::scanOfMutatedStepsMatchesFullParser() {
    // Valid steps with characters replaced, inserted, dropped or cut: the scan answers a text only
    // where the full parser gives the same text, and "incomplete" only where it fails.
    const QStringList seeds{
        QString::fromUtf8(FakeOpenAi::step(QStringLiteral("a\"b\\c\n中😀"))),
        QString::fromUtf8(asciiStep(QStringLiteral("é😀x"))),
        QStringLiteral("{\"choices\":[{\"delta\":{\"content\":\"v\"},\"n\":[1,-2.5,{}]}],\"t\":true}")};
    const QString alphabet = QStringLiteral("{}[]\",:\\/ \n0123456789.-+eEtrufalsnu\u00e9中\x01");
    QRandomGenerator random(99);
    int texts = 0;
    for (int round = 0; round < 20000; ++round) {
        QString piece = seeds.at(round % seeds.size());
        for (int edits = 1 + random.bounded(3); edits > 0; --edits) {
            const qsizetype at = random.bounded(qint64(piece.size()) + 1);
            const QChar c = alphabet.at(random.bounded(qint64(alphabet.size())));
            switch (random.bounded(4)) {
                case 0:
                    if (at < piece.size()) piece[at] = c;
                    break;
                case 1:
                    piece.insert(at, c);
                    break;
                case 2:
                    piece.remove(at, 1);
                    break;
                default:
                    piece.truncate(at);
                    break;
            }
        }
        // Text decoded from UTF-8 never holds half a surrogate pair.
        if (QString::fromUtf8(piece.toUtf8()) != piece) continue;
        QString scanned;
        const DeltaStep::Scan scan = DeltaStep::scan(piece, scanned);
        const std::optional<QString> parsed = DeltaStep::parse(piece);
        if (scan.kind == DeltaStep::Scan::Kind::Text) {
            ++texts;
            QVERIFY2(parsed && *parsed == scanned, qPrintable(piece));
        } else {
            QVERIFY2(scanned.isEmpty(), qPrintable(piece));
            if (scan.kind == DeltaStep::Scan::Kind::Incomplete) QVERIFY2(!parsed, qPrintable(piece));
        }
    }
    QVERIFY(texts > 1000);  // the mutations leave many steps readable
}

QTEST_GUILESS_MAIN(TstEventStreamDecoder)
#include "tst_event_stream_decoder.moc"
