// The avatar clipping geometry: the starting picture under the frame, the zoom limits, pinch and
// pan keeping the picture under the fingers, the snap at the end of a gesture, the saved square.
#include <QTest>

#include "components/clip_image_model.h"

namespace {

// Tolerance for zoom factors, which are products of doubles: 0.9 × 0.9 need not equal the literal
// 0.81 bit for bit.
constexpr double kEps = 1e-6;

// Compares position and size within a thousandth of a view unit, since scaled and translated
// rectangles carry rounding errors that an exact comparison would reject.
bool near(const QRectF &a, const QRectF &b) {
    return qAbs(a.left() - b.left()) < 1e-3 && qAbs(a.top() - b.top()) < 1e-3 && qAbs(a.width() - b.width()) < 1e-3 &&
           qAbs(a.height() - b.height()) < 1e-3;
}

// A 400 × 300 view: frame side 270 at (65, 15).
ClipImageModel model(QSizeF picture) {
    // The frame depends on the view and the starting fit on both sizes, so a test gets the model
    // only once the two are set. The side of 270 is centred: (400 - 270) / 2 = 65 across and (300
    // - 270) / 2 = 15 down.
    ClipImageModel m;
    m.setViewSize(QSizeF(400, 300));
    m.setImageSize(picture);
    return m;
}

}  // namespace

class TestClipImageModel : public QObject {
    Q_OBJECT
private slots:
    void startsCoveringTheFrame_data() {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("expected");
        // The shorter side of the picture is fitted to the frame and the longer one overflows
        // evenly. Here 800 × 400 becomes 540 × 270, so the left edge is 200 - 540 / 2 = -70.
        QTest::newRow("landscape: height = frame side") << QSizeF(800, 400) << QRectF(-70, 15, 540, 270);
        // The same fit the other way round: 300 × 600 becomes 270 × 540, and the top edge is 150 -
        // 540 / 2 = -120.
        QTest::newRow("portrait: width = frame side") << QSizeF(300, 600) << QRectF(65, -120, 270, 540);
        // A picture smaller than the frame is enlarged to fill it, here from 50 to 270.
        QTest::newRow("square") << QSizeF(50, 50) << QRectF(65, 15, 270, 270);
    }
    void startsCoveringTheFrame() {
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, expected);
        ClipImageModel m = model(picture);
        QCOMPARE(m.frameRect(), QRectF(65, 15, 270, 270));
        QVERIFY2(near(m.imageRect(), expected), qPrintable(QString("%1 %2 %3 %4")
                                                               .arg(m.imageRect().x())
                                                               .arg(m.imageRect().y())
                                                               .arg(m.imageRect().width())
                                                               .arg(m.imageRect().height())));
        // Zoom is measured against the starting fit, not the picture's pixels, so it is 1 even
        // where the fit itself enlarged the picture.
        QCOMPARE(m.zoom(), 1.0);
    }

    void nothingDrawnWithoutAPicture() {
        ClipImageModel m;
        m.setViewSize(QSizeF(400, 300));
        // Having a view size is not enough: until an image size is set, both rectangles stay empty
        // rather than being computed from a zero size.
        QCOMPARE(m.imageRect(), QRectF());
        QCOMPARE(m.sourceRect(), QRectF());
    }

    void zoomStopsAtTheLimits() {
        ClipImageModel m = model(QSizeF(400, 400));
        // Ten halvings would reach 1/1024 without a lower limit, and the twenty wheel steps after
        // them have to climb from the lower limit to the upper one.
        for (int i = 0; i < 10; ++i) m.matrixScale(0.5);
        QVERIFY(qAbs(m.zoom() - ClipImageModel::kMinZoom) < kEps);
        for (int i = 0; i < 20; ++i) m.wheel(+120);
        QVERIFY(qAbs(m.zoom() - ClipImageModel::kMaxZoom) < kEps);
        m.matrixScale(1.0 / 0.0);  // an undefined step counts as the upper limit
        QVERIFY(qAbs(m.zoom() - ClipImageModel::kMaxZoom) < kEps);
    }

    void wheelStepsWithoutSnap() {
        ClipImageModel m = model(QSizeF(400, 400));
        m.wheel(-120);
        QVERIFY(qAbs(m.zoom() - 0.9) < kEps);
        // A zero delta counts as a step down, not as no movement: 0.9 × 0.9 = 0.81.
        m.wheel(0);
        QVERIFY(qAbs(m.zoom() - 0.81) < kEps);
        // Smaller than the frame and left so: only the end of a touch gesture snaps.
        QVERIFY(m.imageRect().width() < m.frameRect().width());
    }

    void pinchKeepsTheFocalPointUnderTheFingers() {
        ClipImageModel m = model(QSizeF(400, 400));
        const QPointF focal(150, 100);
        // Mapping the view point back through the inverse transform tells which point of the
        // untransformed picture lies under the fingers. The same mapping after the pinch must give
        // the same point.
        const QPointF before = m.transform().inverted().map(focal);
        m.gestureStart(focal);
        m.gestureUpdate(focal, 1.5, 2);
        // The scale argument is cumulative since gestureStart, not a step from the previous
        // update: 1.5 followed by 2.0 ends at zoom 2, not 3.
        m.gestureUpdate(focal, 2.0, 2);
        QVERIFY(qAbs(m.zoom() - 2.0) < kEps);
        const QPointF after = m.transform().inverted().map(focal);
        QVERIFY(qAbs(after.x() - before.x()) < 1e-6 && qAbs(after.y() - before.y()) < 1e-6);
        // A pinch stays a pinch when a finger lifts before the end.
        m.gestureUpdate(focal, 3.0, 1);
        // The last update reports one pointer but still scales, so the gesture kind is not chosen
        // afresh from the pointer count of each update.
        QVERIFY(qAbs(m.zoom() - 3.0) < kEps);
    }

    void panFollowsTheFinger() {
        ClipImageModel m = model(QSizeF(400, 400));
        // The scaling is about the view's origin, so the corner moves from (65, 15) to (130, 30)
        // while the side doubles from 270 to 540.
        m.matrixScale(2.0);  // 540 × 540 at (130, 30)
        const QRectF start = m.imageRect();
        m.gestureStart(QPointF(200, 150));
        m.gestureUpdate(QPointF(180, 140), 1.0, 1);
        m.gestureUpdate(QPointF(170, 145), 1.0, 1);
        // Updates carry absolute positions, so the total shift is last minus first: 170 - 200 =
        // -30 and 145 - 150 = -5, whatever the path between.
        QVERIFY(near(m.imageRect(), start.translated(-30, -5)));
    }

    void gestureEndSnaps_data() {
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<double>("pinch");
        QTest::addColumn<QRectF>("expected");
        // Zoomed to 2 and moved to (30, 0, 540, 540), covering the frame (65, 15, 270, 270).
        QTest::newRow("gap at the left closes") << QPointF(50, 0) << 1.0 << QRectF(65, 0, 540, 540);
        // The move puts the top at 30, below the frame's 15, so it is pulled back to 15. The left
        // edge at 30 already covers the frame and is kept, as each axis is corrected by itself.
        QTest::newRow("gap at the top closes") << QPointF(0, 30) << 1.0 << QRectF(30, 15, 540, 540);
        // The left edge goes to 30 - 250 = -220 and the right one to 320, short of the frame's
        // 335. Closing the gap puts the left at 335 - 540 = -205.
        QTest::newRow("gap at the right closes") << QPointF(-250, 0) << 1.0 << QRectF(-205, 0, 540, 540);
        // The bottom lands at -270 + 540 = 270, short of the frame's 285, so the top becomes 285 -
        // 540 = -255.
        QTest::newRow("gap at the bottom closes") << QPointF(0, -270) << 1.0 << QRectF(30, -255, 540, 540);
        QTest::newRow("covering stays") << QPointF(-10, -5) << 1.0 << QRectF(20, -5, 540, 540);
        // Pinching zoom 2 by 0.3 asks for 0.6, a side of 162 against the frame's 270. No shift
        // could cover the frame, so the picture returns to its starting place.
        QTest::newRow("smaller than the frame resets") << QPointF(0, 0) << 0.3 << QRectF(65, 15, 270, 270);
    }
    void gestureEndSnaps() {
        QFETCH(QPointF, move);
        QFETCH(double, pinch);
        QFETCH(QRectF, expected);
        ClipImageModel m = model(QSizeF(400, 400));
        m.matrixScale(2.0);
        const QPointF from(200, 150);
        m.gestureStart(from);
        // Brings the zoomed picture from (130, 30) to (30, 0), where it covers the frame with room
        // on all sides. Ending this gesture must leave it there, as the check below confirms
        // before the row's own move.
        m.gestureUpdate(from + QPointF(-100, -30), 1.0, 1);
        m.gestureEnd();
        QVERIFY(near(m.imageRect(), QRectF(30, 0, 540, 540)));
        m.gestureStart(from);
        // The pointer count selects the gesture: one finger pans for the rows with scale 1, two
        // fingers pinch for the row that shrinks.
        m.gestureUpdate(from + move, pinch, pinch == 1.0 ? 1 : 2);
        m.gestureEnd();
        QVERIFY2(near(m.imageRect(), expected), qPrintable(QString("%1 %2 %3 %4")
                                                               .arg(m.imageRect().x())
                                                               .arg(m.imageRect().y())
                                                               .arg(m.imageRect().width())
                                                               .arg(m.imageRect().height())));
        // The reset has to clear the whole transform, not merely place the rectangle correctly, or
        // later gestures would build on a leftover scale or shift.
        if (pinch != 1.0) QCOMPARE(m.transform(), QTransform());
    }

    void savedSquareIsTheFramedPartOnWhite() {
        // Left half red, right half transparent; the landscape picture starts with its middle
        // square under the frame: a quarter of it (200 of 800 px) each side of the centre.
        QImage picture(800, 400, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) picture.setPixelColor(x, y, Qt::red);
        ClipImageModel m = model(picture.size());
        // The picture starts at (-70, 15, 540, 270), so the frame's left edge at 65 is 135 view
        // units into it: 135 × 800 / 540 = 200 source pixels. The frame's side maps to 270 × 800 /
        // 540 = 400.
        QVERIFY(near(m.sourceRect(), QRectF(200, 0, 400, 400)));
        const QImage out = m.clip(picture);
        QCOMPARE(out.size(), QSize(100, 100));
        // The 400 source pixels shrink to 100, four to one. Column 10 comes from about 200 + 40 =
        // 240, in the red half, and column 90 from about 560, in the transparent half that must
        // come out white.
        QCOMPARE(out.pixelColor(10, 50), QColor(Qt::red));
        QCOMPARE(out.pixelColor(90, 50), QColor(Qt::white));
        // A picture smaller than the frame leaves white where it does not reach.
        m.matrixScale(0.8);
        const QImage small = m.clip(picture);
        QCOMPARE(small.pixelColor(50, 2), QColor(Qt::white));
        // At zoom 0.8 the picture lies at (-56, 12, 432, 216). Column 30 is about x = 147 in the
        // view, which falls near source column 376, still in the red half.
        QCOMPARE(small.pixelColor(30, 50), QColor(Qt::red));
    }
};

QTEST_MAIN(TestClipImageModel)
#include "tst_clip_image_model.moc"
