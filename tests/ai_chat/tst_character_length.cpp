// The character length (compact JSON, grapheme clusters) and its incremental form.
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBoundaryFinder>

#include "ai_chat/model/character_length.h"
#include "ai_chat/model/known_clusters.h"

// Holds the length measure to three standards in turn. First characterLength and the JSON text
// behind it are compared with results worked out by hand. That whole-text measure then becomes the
// yardstick for RunningCharacterLength, which is fed the same text in pieces and must agree after
// each one. Last, the boundaries KnownClusters finds are compared with those of
// QTextBoundaryFinder. The tests share no state, and the random ones use fixed seeds, so a failure
// comes back on the next run.
class TstCharacterLength : public QObject {
    Q_OBJECT
private slots:
    void textLength_data();
    void textLength();
    void contextLength();
    void runningEqualsWholeMeasure();
    void runningKeepsClustersAcrossPieces_data();
    void runningKeepsClustersAcrossPieces();
    void knownClustersAgreeWithQt();
};

// Each row gives the JSON text beside the count, so a failure tells a wrong escape from a wrong
// cluster count. The count includes the two quotes JSON puts around a string: abc gives 3 + 2 = 5.
void TstCharacterLength::textLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"") << 2;
    QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"") << 5;
    // An escaped character costs two: opening quote, a, escaped quote, b, escaped backslash and
    // closing quote make 1 + 1 + 2 + 1 + 2 + 1 = 8.
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\") << QStringLiteral("\"a\\\"b\\\\\"") << 8;
    QTest::newRow("CJK raw") << QStringLiteral("你好") << QStringLiteral("\"你好\"") << 4;
    QTest::newRow("short escapes") << QStringLiteral("\b\f\n\r\t") << QStringLiteral("\"\\b\\f\\n\\r\\t\"") << 12;
    // A raw CR LF pair is a single grapheme cluster and would give 1 + 2 = 3. Escaping comes
    // before counting, so the pair is four separate characters and the length is 4 + 2 = 6.
    QTest::newRow("CRLF escaped apart") << QStringLiteral("\r\n") << QStringLiteral("\"\\r\\n\"") << 6;
    // Controls without a short escape take six characters each, with lowercase hex digits: 2 × 6 +
    // 2 = 14.
    QTest::newRow("other controls") << QStringLiteral("\x01\x1f") << QStringLiteral("\"\\u0001\\u001f\"") << 14;
    QTest::newRow("DEL and slash raw") << QStringLiteral("\x7f/") << QStringLiteral("\"\x7f/\"") << 4;
    // Four emoji joined by three ZWJs take 11 UTF-16 units but form one cluster: 1 + 2 = 3.
    // Neither size() nor a count of code points gives this.
    QTest::newRow("family ZWJ") << QStringLiteral("👨‍👩‍👧‍👦")
                                << QStringLiteral("\"👨‍👩‍👧‍👦\"") << 3;
    // Regional indicators pair up from the left, so four of them make two flags: 2 + 2 = 4.
    QTest::newRow("two flags") << QStringLiteral("🇨🇳🇺🇸") << QStringLiteral("\"🇨🇳🇺🇸\"") << 4;
    QTest::newRow("skin tone") << QStringLiteral("👍🏽") << QStringLiteral("\"👍🏽\"") << 3;
    QTest::newRow("combining mark") << QStringLiteral("e\u0301") << QStringLiteral("\"e\u0301\"") << 3;
    // A combining mark at the start joins the opening quote.
    QTest::newRow("leading combining mark") << QStringLiteral("\u0301a") << QStringLiteral("\"\u0301a\"") << 3;
}

void TstCharacterLength::textLength() {
    QFETCH(QString, text);
    QFETCH(QString, json);
    QFETCH(int, length);
    QCOMPARE(jsonString(text), json);
    QCOMPARE(characterLength(text), length);
}

void TstCharacterLength::contextLength() {
    // An empty context is not free: its two brackets count.
    QCOMPARE(compactJson(ChatContext{}), QStringLiteral("[]"));
    QCOMPARE(characterLength(ChatContext{}), 2);
    const ChatContext context{ChatEntry::user(QStringLiteral("你好")), ChatEntry::assistant(QStringLiteral("a\nb"))};
    // The role stands before the content. A QJsonObject keeps its keys sorted and would write
    // content first, so building the entries through one would change this text.
    const QString json = QStringLiteral(
        "[{\"role\":\"user\",\"content\":\"你好\"},"
        "{\"role\":\"assistant\",\"content\":\"a\\nb\"}]");
    QCOMPARE(compactJson(context), json);
    QCOMPARE(characterLength(context), json.size());  // every character here is one cluster
    // A default QJsonValue is written as null, and no spaces follow colons or commas. The keys are
    // given in the sorted order that QJsonObject imposes anyway.
    QCOMPARE(compactJsonValue(QJsonObject{{"a", 1}, {"b", QJsonArray{true, QJsonValue()}}, {"c", 0.7}}),
             QStringLiteral("{\"a\":1,\"b\":[true,null],\"c\":0.7}"));
}

// Random answers split into random pieces: the running measure equals the whole-text measure
// after every piece.
void TstCharacterLength::runningEqualsWholeMeasure() {
    // Many atoms are only parts of clusters: lone regional indicators, joiners, variation
    // selectors, combining marks, Hangul jamo, Devanagari signs. Side by side they join across
    // atom borders, so a cluster can still grow after its first character was counted. Quotes,
    // backslashes and controls bring in escapes, whose last character a following mark can join.
    const QStringList atoms{QStringLiteral("a"),
                            QStringLiteral("Z"),
                            QStringLiteral("The quick brown fox, 12 times~"),
                            QStringLiteral("say \"hi\" or \\ not"),
                            QStringLiteral(" "),
                            QStringLiteral("你"),
                            QStringLiteral("好"),
                            QStringLiteral("\""),
                            QStringLiteral("\\"),
                            QStringLiteral("\n"),
                            QStringLiteral("\r"),
                            QStringLiteral("\t"),
                            QStringLiteral("\x01"),
                            QStringLiteral("\u0301"),
                            QStringLiteral("\u0308"),
                            QStringLiteral("\u200d"),
                            QStringLiteral("👨"),
                            QStringLiteral("👩"),
                            QStringLiteral("👧"),
                            QStringLiteral("❤\ufe0f"),
                            QStringLiteral("🏽"),
                            QStringLiteral("🇨"),
                            QStringLiteral("🇳"),
                            QStringLiteral("🇺"),
                            QStringLiteral("👨‍👩‍👧‍👦"),
                            QStringLiteral("🏳️‍🌈"),
                            QStringLiteral("한"),
                            QStringLiteral("\u1100\u1161\u11a8"),
                            QStringLiteral("\u0915\u094d\u0937"),
                            QStringLiteral("\u0600"),
                            QStringLiteral("e\u0301"),
                            QStringLiteral("\u0915"),
                            QStringLiteral("\u094d"),
                            QStringLiteral("\u093f"),
                            QStringLiteral("\u0e01\u0e33"),
                            QStringLiteral("\u0e33"),
                            QStringLiteral("1"),
                            QStringLiteral("。"),
                            QStringLiteral("😀"),
                            QStringLiteral("，"),
                            QStringLiteral("“"),
                            QStringLiteral("é"),
                            QStringLiteral("\u00ad"),
                            QStringLiteral("‼"),
                            QStringLiteral("\u3099"),
                            QStringLiteral("\u1100"),
                            QStringLiteral("\u0301a"),
                            QStringLiteral("\r\n"),
                            QStringLiteral("👍🏽"),
                            QStringLiteral("👩🏿‍🦰"),
                            QStringLiteral("✅"),
                            QStringLiteral("⭐"),
                            QStringLiteral("©"),
                            QStringLiteral("‼️"),
                            QStringLiteral("🇨🇳"),
                            QStringLiteral("\U000e0067"),
                            QStringLiteral("🏴\U000e0067\U000e0062\U000e007f"),
                            QStringLiteral("「"),
                            QStringLiteral("、"),
                            QStringLiteral("→"),
                            QStringLiteral("─"),
                            QStringLiteral("\u3000"),
                            QStringLiteral("\ufe0f"),
                            QStringLiteral("\u200c"),
                            QStringLiteral("𠀀")};
    QRandomGenerator random(20240501);
    for (int round = 0; round < 400; ++round) {
        QString answer;
        const int atomCount = 1 + random.bounded(60);
        for (int i = 0; i < atomCount; ++i) answer += atoms.at(random.bounded(atoms.size()));
        RunningCharacterLength running;
        QString soFar;
        qsizetype at = 0;
        // A cut may fall inside a cluster but not inside a surrogate pair. With a length of 1 at
        // an emoji of two units, the next unit is a low surrogate and the length becomes 2. The
        // bound check keeps at() inside the text when the piece reaches its end.
        while (at < answer.size()) {
            // Short pieces as events bring them, long ones as a frame's reads are counted together.
            qsizetype len = 1 + random.bounded(round % 2 ? 6 : 48);
            // Pieces come from a UTF-8 decoder, which never splits a surrogate pair.
            if (at + len < answer.size() && answer.at(at + len).isLowSurrogate()) ++len;
            // At the end of the answer mid() returns fewer than len units, so the position moves
            // by the size of the piece and the loop stops exactly at answer.size().
            const QString piece = answer.mid(at, len);
            at += piece.size();
            soFar += piece;
            // append takes the new piece together with the whole text that already ends in it, so
            // soFar has to grow first.
            running.append(piece, soFar);
            if (running.value() != characterLength(soFar)) {
                // The text is printed as hex because joiners and lone marks can't be told apart on
                // a terminal.
                QFAIL(qPrintable(QStringLiteral("round %1: %2 != %3 for %4")
                                     .arg(round)
                                     .arg(running.value())
                                     .arg(characterLength(soFar))
                                     .arg(QString::fromLatin1(soFar.toUtf8().toHex()))));
            }
        }
    }
}

// The rows hold no expected lengths; the whole-text measure supplies them after each piece.
void TstCharacterLength::runningKeepsClustersAcrossPieces_data() {
    QTest::addColumn<QStringList>("pieces");
    // The first piece measures 1 + 2 = 3. The second continues the same cluster, so the length
    // stays 3, while adding up the pieces' own clusters would give 4.
    QTest::newRow("ZWJ family split") << QStringList{QStringLiteral("👨\u200d"), QStringLiteral("👩\u200d👧")};
    // After the first piece there is one flag and a lone half, 2 + 2 = 4. The second half
    // completes the flag and the length is still 4.
    QTest::newRow("flag halves") << QStringList{QStringLiteral("🇨🇳🇺"), QStringLiteral("🇸")};
    QTest::newRow("combining mark alone")
        << QStringList{QStringLiteral("e"), QStringLiteral("\u0301"), QStringLiteral("x")};
    // A kana voicing mark is no place to measure from: it belongs to the escape before it.
    QTest::newRow("kana mark after an escape, then Hangul")
        << QStringList{QStringLiteral("\n\u3099"), QStringLiteral("\u1100")};
    // By Unicode's rules U+0600 joins the character after it. That is the closing quote until b
    // arrives and takes its place, so the end of the measure changes although the earlier text
    // doesn't.
    QTest::newRow("prepend before closing quote") << QStringList{QStringLiteral("a\u0600"), QStringLiteral("b")};
    // Qt measures an emoji inside a Devanagari run differently from one after a Latin letter.
    QTest::newRow("emoji then Devanagari") << QStringList{QStringLiteral("a👩"), QStringLiteral("\u0915\u094d\u0937")};
    // The text moves between a script that KnownClusters leaves to Qt and an emoji it knows, and
    // the last letter arrives apart from the sign before it.
    QTest::newRow("Devanagari, emoji, Devanagari") << QStringList{
        QStringLiteral("\u0915"), QStringLiteral("👩"), QStringLiteral("\u0915\u094d"), QStringLiteral("\u0937")};
}

void TstCharacterLength::runningKeepsClustersAcrossPieces() {
    QFETCH(QStringList, pieces);
    RunningCharacterLength running;
    // Before any piece the value is that of an empty string, its two quotes.
    QCOMPARE(running.value(), 2);
    QString soFar;
    // Compared after each piece, since an error in one step could cancel out by the end.
    for (const QString &piece : pieces) {
        soFar += piece;
        running.append(piece, soFar);
        QCOMPARE(running.value(), characterLength(soFar));
    }
}

namespace {
// Qt's boundaries and the direct ones, as lists of positions (the direct list empty when a
// character is unknown).
QList<qsizetype> qtBoundaries(const QString &text) {
    // toNextBoundary moves before it reports, so position 0 is not in the list but the end of the
    // text is. forEachBoundary has to report by the same rule for the lists to match.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> out;
    for (qsizetype pos; (pos = finder.toNextBoundary()) != -1;) out.append(pos);
    return out;
}
// A false result throws away the positions gathered so far. Since Qt reports at least the end of a
// non-empty text, the empty list can't match, so the comparisons below also fail if a character in
// their texts is unknown.
QList<qsizetype> knownBoundaries(const QString &text) {
    QList<qsizetype> out;
    if (!KnownClusters::forEachBoundary(text, [&out](qsizetype pos) { out.append(pos); })) return {};
    return out;
}
}  // namespace

// Every character of a known kind, beside a character of each kind, after a ZWJ and before one:
// the direct boundaries are Qt's (ideographs are sampled). Then random runs of such characters.
void TstCharacterLength::knownClustersAgreeWithQt() {
    const QStringList others{QStringLiteral("a"),      QStringLiteral("中"),   QStringLiteral("\u0301"),
                             QStringLiteral("\u200d"), QStringLiteral("🇨"),    QStringLiteral("👩"),
                             QStringLiteral("©"),      QStringLiteral("🏽"), QStringLiteral("\"")};
    const QString zwj = QStringLiteral("\u200d");
    int known = 0;
    // Walks all code points and skips the unknown ones, so a character newly given a kind is
    // tested without a change here, unless it falls among the ideographs passed over below.
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (KnownClusters::kindOf(c) == KnownClusters::Kind::Unknown) continue;
        const bool ideograph = (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff);
        // Takes about 450 of the 27,584 ideographs in the two ranges; each one tested costs 49
        // comparisons.
        if (ideograph && c % 61 != 0) continue;
        ++known;
        const QString ch = QString::fromUcs4(&c, 1);
        // Three in a row shows whether pairing restarts, as with regional indicators. Between two
        // flag halves the character must break the flag or pair up itself. With a mark before the
        // ZWJ, emoji still join but letters don't.
        QStringList texts{ch, ch + ch + ch, QStringLiteral("🇨") + ch + QStringLiteral("🇳"),
                          ch + QStringLiteral("\u0301") + zwj + ch};
        for (const QString &o : others)
            texts << o + ch << ch + o << ch + zwj + o << o + zwj + ch << o + QStringLiteral("🏽") + zwj + ch;
        for (const QString &text : texts) {
            if (knownBoundaries(text) != qtBoundaries(text))
                QFAIL(qPrintable(QStringLiteral("U+%1 in %2")
                                     .arg(uint(c), 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(text.toUtf8().toHex()))));
        }
    }
    // Without this the loop would pass even if kindOf called nearly everything unknown. The
    // sampled ideographs alone can't reach the limit.
    QVERIFY(known > 3000);
    QCOMPARE(KnownClusters::kindOf(0x0915), KnownClusters::Kind::Unknown);  // Devanagari goes to Qt
    // One unknown character makes the whole count -1, even after a known one, so a caller must
    // check the result before adding it to a length.
    QCOMPARE(KnownClusters::count(QStringLiteral("a\u0915")), -1);

    QRandomGenerator random(7);
    // The additions let whole flags and emoji with a variation selector form by chance. An atom
    // added here must be of a known kind, or the runs containing it fail.
    const QStringList atoms =
        others + QStringList{QStringLiteral("❤"), QStringLiteral("\ufe0f"), QStringLiteral("🇳"), zwj};
    // Runs of 1 to 10 atoms reach longer contexts than the fixed patterns above, such as several
    // flag halves before a joiner.
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int i = 1 + random.bounded(10); i > 0; --i) text += atoms.at(random.bounded(atoms.size()));
        if (knownBoundaries(text) != qtBoundaries(text)) QFAIL(qPrintable(QString::fromLatin1(text.toUtf8().toHex())));
    }
}

// QTextBoundaryFinder belongs to Qt Core, so no GUI application is needed.
QTEST_GUILESS_MAIN(TstCharacterLength)
#include "tst_character_length.moc"
