/*
 * Runs Checker's phone and password checks over tables of accepted and refused texts. Each data
 * function fills the table for the test of the same name, which runs once per row. Many of the
 * refused texts are one small step from an accepted one, so a pattern that grows looser fails on a
 * row that names the case.
 */
#include <QTest>

#include "utils/checker.h"

class tst_Checker : public QObject {
    Q_OBJECT
private slots:
    void isPhone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("138, 11 digits") << "13812345678" << true;
        QTest::newRow("every listed prefix family") << "19912345678" << true;
        QTest::newRow("145") << "14512345678" << true;
        QTest::newRow("166") << "16612345678" << true;
        // Eleven digits starting with 1 are not enough: the three-digit prefix counts too.
        QTest::newRow("128") << "12812345678" << false;
        QTest::newRow("138, 10 digits") << "1381234567" << false;
        QTest::newRow("138, 12 digits") << "138123456789" << false;
        QTest::newRow("142 not listed") << "14212345678" << false;
        QTest::newRow("154 not listed") << "15412345678" << false;
        QTest::newRow("179 not listed") << "17912345678" << false;
        QTest::newRow("194 not listed") << "19412345678" << false;
        QTest::newRow("country code") << "+8613812345678" << false;
        // In a regular expression, $ also matches before a final newline, so this row needs a
        // match of the whole text.
        QTest::newRow("trailing newline") << "13812345678\n" << false;
        QTest::newRow("inner space") << "138 12345678" << false;
        // QChar::isDigit is true for these characters, so a check built on it would let them
        // through.
        QTest::newRow("full-width digits") << "１３８１２３４５６７８" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isPhone() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Checker::isPhone(text), accepted);
    }

    void isPwd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("three letters, three digits") << "abc123" << true;
        QTest::newRow("with a final dot") << "abc123." << true;
        QTest::newRow("digits first, symbols") << "1A!@#$%^&*" << true;
        QTest::newRow("six letters") << "abcdef" << false;
        QTest::newRow("six digits") << "123456" << false;
        // Letters and digits are both present here, so the space alone gets the text refused.
        QTest::newRow("separated by a space") << "abc 123" << false;
        QTest::newRow("symbol outside the set") << "abc123-" << false;
        QTest::newRow("non-ASCII letter") << "abc123é" << false;
        QTest::newRow("Chinese") << "密码abc123" << false;
        QTest::newRow("trailing newline") << "abc123\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isPwd() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Checker::isPwd(text), accepted);
    }
};

QTEST_GUILESS_MAIN(tst_Checker)
#include "tst_checker.moc"
