/*
 * Runs PageRoute through a table of route kinds and requested durations and compares the
 * transition it returns with the values the row expects. A second test looks up kinds by name and
 * samples the easing curve. The functions under test are called on the class itself, so no page or
 * window is built and the tests need no set-up or order.
 */
#include <QTest>

#include "components/page_route.h"

class TestPageRoute : public QObject {
    Q_OBJECT
private slots:
    void transitions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("duration");
        QTest::addColumn<double>("opacityFrom");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<bool>("opaque");
        // An asked duration of -1 stands for no request and gives the default of 500 ms; a value
        // such as 400 or 200 in the next rows is taken as it is.
        QTest::newRow("fade") << int(RouteKind::Fade) << -1 << 500 << 0.1 << false << true;
        QTest::newRow("fade home without login") << int(RouteKind::Fade) << 400 << 400 << 0.1 << false << true;
        QTest::newRow("fade nickname page") << int(RouteKind::Fade) << 200 << 200 << 0.1 << false << true;
        QTest::newRow("right to left") << int(RouteKind::Right2Left) << -1 << 500 << 1.0 << true << true;
        // The asked 300 ms is dropped here: without animation the duration is 0.
        QTest::newRow("no animation") << int(RouteKind::NoAnim) << 300 << 0 << 1.0 << false << false;
    }
    void transitions() {
        QFETCH(int, kind);
        QFETCH(int, asked);
        const PageTransition t = PageRoute::transition(RouteKind(kind), asked);
        QTEST(t.durationMs, "duration");
        QTEST(t.opacityFrom, "opacityFrom");
        QTEST(t.slides, "slides");
        QTEST(t.opaque, "opaque");
    }

    void namesAndCurve() {
        QCOMPARE(PageRoute::kindFromName("fade"), RouteKind::Fade);
        QCOMPARE(PageRoute::kindFromName("none"), RouteKind::NoAnim);
        QCOMPARE(PageRoute::kindFromName("right2left"), RouteKind::Right2Left);
        // Fast out, slow in (cubic Bézier 0.4, 0, 0.2, 1): values of that curve at half and three
        // quarters of the time.
        const QEasingCurve curve = PageRoute::curve();
        QVERIFY(qAbs(curve.valueForProgress(0.5) - 0.7756) < 0.01);
        QVERIFY(qAbs(curve.valueForProgress(0.75) - 0.9594) < 0.01);
        QCOMPARE(curve.valueForProgress(1.0), 1.0);
        QCOMPARE(curve.valueForProgress(0.0), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestPageRoute)
#include "tst_page_route.moc"
