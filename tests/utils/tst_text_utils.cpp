/*
 * Checks how dates become calendar text and how a Tuple2 goes to and from JSON.
 */
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <ctime>

#include "utils/date_parser.h"
#include "utils/tuple2.h"

// DateParser and Tuple2: the small text helpers.
class tst_TextUtils : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The expected dates depend on the local zone, so it is fixed before the other tests run.
        // tzset makes the C library read the changed variable.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void commonDate2Str_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // A QDateTime built without a zone is in local time, so the day is not shifted.
        QTest::newRow("padded month and day") << QDateTime(QDate(2023, 8, 10), QTime(9, 5)) << "2023年08月10日";
        QTest::newRow("last minute of the year") << QDateTime(QDate(1999, 12, 31), QTime(23, 59)) << "1999年12月31日";
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void commonDate2Str() {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(DateParser::commonDate2Str(date), text);
    }

    void commonDate2StrUsesLocalTime() {
        // Local time is UTC+8 here: 20:00 UTC on the 9th is already the 10th on the user's calendar.
        const QDateTime utc(QDate(2023, 8, 9), QTime(20, 0), QTimeZone::utc());
        QCOMPARE(DateParser::commonDate2Str(utc), QStringLiteral("2023年08月10日"));
        // The same instant is 16:00 on the 9th in New York, so formatting in the value's own zone
        // would give the wrong day.
        QCOMPARE(DateParser::commonDate2Str(utc.toTimeZone(QTimeZone("America/New_York"))),
                 QStringLiteral("2023年08月10日"));
    }

    void tuple2() {
        QCOMPARE(Tuple2::fromJson({}), (Tuple2{"", ""}));
        // A number under item2 reads as empty text, just like a missing key, and does not spoil
        // item1.
        QCOMPARE(Tuple2::fromJson(QJsonObject{{"item1", "dir"}, {"item2", 3}}), (Tuple2{"dir", ""}));
        const Tuple2 t{QStringLiteral("法术/页面"), QStringLiteral("index.html")};
        QCOMPARE(t.toJson(), (QJsonObject{{"item1", "法术/页面"}, {"item2", "index.html"}}));
        QCOMPARE(Tuple2::fromJson(t.toJson()), t);
        QCOMPARE(t.toString(), QStringLiteral("Tuple2{item1: 法术/页面, item2: index.html}"));
    }
};

QTEST_GUILESS_MAIN(tst_TextUtils)
#include "tst_text_utils.moc"
