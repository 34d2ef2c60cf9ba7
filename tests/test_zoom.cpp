/*
 * Checks zoomStep, which multiplies a zoom by a factor, rounds the product to three decimals with
 * halves going to the even digit, and clamps it to the range 0.1 to 5.0. It also checks the
 * predicates that enable zooming in and out at a given zoom. The expected values are chains of
 * zoomStep calls from 1, so each row depends on the rounding of the one before it.
 */
#include "viewer/Zoom.h"

#include <QTest>

namespace {

// The zoom after `steps` applications of `factor`, starting from 1.
float zoomAfter(int steps, float factor) {
    // Every chain starts from a zoom of 1, the same as the "start" row in enabling.
    float zoom = 1.0f;
    for (int i = 0; i < steps; ++i)
        zoom = zoomStep(zoom, factor);
    return zoom;
}

} // namespace

class ZoomTest : public QObject {
    Q_OBJECT
private slots:
    // Each value is the previous one times the factor, then rounded. For example, 1.322 × 1.15 =
    // 1.5203 gives 1.52, and 4.649 × 1.15 = 5.346 is clamped to 5.0. Going out, 0.108 times the
    // factor falls below 0.1, so the zoom is clamped there.
    void stepsFromOne_data() {
        QTest::addColumn<float>("factor");
        QTest::addColumn<int>("steps");
        QTest::addColumn<float>("expected");
        QTest::newRow("in 1") << ZoomInFactor << 1 << 1.15f;
        QTest::newRow("in 2") << ZoomInFactor << 2 << 1.322f;
        QTest::newRow("in 3") << ZoomInFactor << 3 << 1.52f;
        QTest::newRow("in 4") << ZoomInFactor << 4 << 1.748f;
        QTest::newRow("in 5") << ZoomInFactor << 5 << 2.01f;
        QTest::newRow("in 11") << ZoomInFactor << 11 << 4.649f;
        QTest::newRow("in 12 reaches the limit") << ZoomInFactor << 12 << 5.0f;
        QTest::newRow("in 13 stays at the limit") << ZoomInFactor << 13 << 5.0f;
        QTest::newRow("out 1") << ZoomOutFactor << 1 << 0.87f;
        QTest::newRow("out 2") << ZoomOutFactor << 2 << 0.757f;
        QTest::newRow("out 3") << ZoomOutFactor << 3 << 0.659f;
        QTest::newRow("out 4") << ZoomOutFactor << 4 << 0.573f;
        QTest::newRow("out 16") << ZoomOutFactor << 16 << 0.108f;
        QTest::newRow("out 17 reaches the limit") << ZoomOutFactor << 17 << 0.1f;
        QTest::newRow("out 18 stays at the limit") << ZoomOutFactor << 18 << 0.1f;
    }
    void stepsFromOne() {
        QFETCH(float, factor);
        QFETCH(int, steps);
        QFETCH(float, expected);
        // The stored values are exact floats: compare them bit for bit.
        QCOMPARE(zoomAfter(steps, factor), expected);
    }

    // A factor of 1 leaves the product unchanged, so these rows test the rounding alone, apart
    // from the two clamp rows at the end.
    void roundsToThreeDecimalsHalfToEven_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("factor");
        QTest::addColumn<float>("expected");
        QTest::newRow("1.15 times 1 is stable") << 1.15f << 1.0f << 1.15f;
        QTest::newRow("4.649 times 1 is stable") << 4.649f << 1.0f << 4.649f;
        // 0.3125 and 0.1875 are exact binary fractions, so the thousandth is an exact half.
        QTest::newRow("half goes down to even") << 0.3125f << 1.0f << 0.312f;
        QTest::newRow("half goes up to even") << 0.1875f << 1.0f << 0.188f;
        QTest::newRow("more than half goes up") << 0.31251f << 1.0f << 0.313f;
        // 4.9 × 2 = 9.8 is clamped to the upper limit, and 0.2 × 0.25 = 0.05 is clamped to the
        // lower one.
        QTest::newRow("above the limit") << 4.9f << 2.0f << 5.0f;
        QTest::newRow("below the limit") << 0.2f << 0.25f << 0.1f;
    }
    void roundsToThreeDecimalsHalfToEven() {
        QFETCH(float, zoom);
        QFETCH(float, factor);
        QFETCH(float, expected);
        QCOMPARE(zoomStep(zoom, factor), expected);
    }

    // Zooming in is disabled only once the zoom has reached 5.0. Zooming out is disabled only
    // below the stored lower limit, for example at 0.09.
    void enabling_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<bool>("in");
        QTest::addColumn<bool>("out");
        QTest::newRow("start") << 1.0f << true << true;
        QTest::newRow("after 11 zoom-ins") << zoomAfter(11, ZoomInFactor) << true << true;
        QTest::newRow("upper limit") << zoomAfter(12, ZoomInFactor) << false << true;
        // The stored lower limit lies just above 0.1, so zooming out stays enabled there.
        QTest::newRow("lower limit") << zoomAfter(17, ZoomOutFactor) << true << true;
        QTest::newRow("below the lower limit") << 0.09f << true << false;
    }
    void enabling() {
        QFETCH(float, zoom);
        QFETCH(bool, in);
        QFETCH(bool, out);
        QCOMPARE(zoomInEnabled(zoom), in);
        QCOMPARE(zoomOutEnabled(zoom), out);
    }

    // Widening to long double keeps the float's exact value, which shows that the float nearest
    // 0.1 is larger than 0.1 itself.
    void lowerLimitIsStoredAsSingle() {
        const float limit = zoomAfter(17, ZoomOutFactor);
        QCOMPARE(limit, 0.1f);
        QVERIFY(static_cast<long double>(limit) > 0.1L);
    }
};

QTEST_GUILESS_MAIN(ZoomTest)
#include "test_zoom.moc"
