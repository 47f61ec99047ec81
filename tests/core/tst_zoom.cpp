// The zoom's arithmetic, which the paint and the pick share: each device
// pixel shows one picture pixel, the pixels a picture pixel covers are
// contiguous and in order, a fit lies inside its room, and the steps run
// in order.

#include "Zoom.h"

#include <QtTest>

using namespace vantrel;

Q_DECLARE_METATYPE(vantrel::Zoom)

class ZoomTest : public QObject {
    Q_OBJECT

private slots:
    void everyDevicePixelShowsThePixelItsRangeSays_data()
    {
        QTest::addColumn<Zoom>("zoom");
        for (const Zoom& z : kZoomSteps)
            QTest::addRow("%lld/%lld", static_cast<long long>(z.num), static_cast<long long>(z.den)) << z;
        QTest::newRow("a fit, 149/4096") << Zoom{149, 4096};
        QTest::newRow("a fit, 4095/4096") << Zoom{4095, 4096};
    }
    void everyDevicePixelShowsThePixelItsRangeSays()
    {
        QFETCH(Zoom, zoom);
        std::int64_t previous = 0;
        for (std::int64_t d = 0; d < 5000; ++d) {
            const std::int64_t p = zoom.toPicture(d);
            // Device pixel d lies in the range that picture pixel p covers,
            // and the pixels shown never go back or skip when zoomed in.
            QVERIFY2(zoom.toDevice(p) <= d && d < zoom.toDevice(p + 1), qPrintable(QString::number(d)));
            QVERIFY(p >= previous);
            if (zoom.num >= zoom.den)
                QVERIFY(p - previous <= 1);
            previous = p;
        }
        // A picture's zoomed extent: every device pixel of it shows one of
        // its pixels (zoomed in, the first and the last device pixels its
        // first and last); the next device pixel lies past it.
        for (std::int64_t pixels : {1, 2, 3, 17, 1000, 32768}) {
            const std::int64_t extent = zoom.extent(pixels);
            QVERIFY(extent >= 1);
            QVERIFY(zoom.pixelAt(0, pixels) < pixels);
            QVERIFY(zoom.pixelAt(extent - 1, pixels) < pixels);
            if (zoom.num >= zoom.den) {
                QCOMPARE(zoom.pixelAt(0, pixels), std::int64_t(0));
                QCOMPARE(zoom.pixelAt(extent - 1, pixels), pixels - 1);
            }
            QVERIFY(zoom.toPicture(extent) >= pixels || extent == 1);
        }
    }

    void aFitLiesInsideItsRoom_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("room");
        QTest::newRow("huge, wide room") << QSize(32768, 16384) << QSize(1918, 758);
        QTest::newRow("square, wide room") << QSize(8192, 8192) << QSize(1918, 758);
        QTest::newRow("tall") << QSize(10, 100000) << QSize(800, 600);
        QTest::newRow("a little too large") << QSize(801, 10) << QSize(800, 600);
        QTest::newRow("smaller: whole squares") << QSize(100, 70) << QSize(800, 600);
        QTest::newRow("tiny: the last step") << QSize(1, 1) << QSize(800, 600);
        QTest::newRow("exact") << QSize(800, 600) << QSize(800, 600);
    }
    void aFitLiesInsideItsRoom()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, room);
        const Zoom fit = fittingZoomFor(picture.width(), picture.height(), room.width(), room.height());
        QVERIFY(fit.extent(picture.width()) <= room.width());
        QVERIFY(fit.extent(picture.height()) <= room.height());
        if (fit.num > fit.den) {
            QCOMPARE(fit.den, std::int64_t(1)); // whole squares
            QVERIFY(fit.num <= kZoomSteps.back().num);
        }
        // Nothing larger of its kind would fit: a whole number one more, or
        // a fraction that fills the room on its tighter side but for a
        // pixel or two.
        if (fit.den == 1 && fit.num < kZoomSteps.back().num) {
            const Zoom larger{fit.num + 1, 1};
            QVERIFY(larger.extent(picture.width()) > room.width() || larger.extent(picture.height()) > room.height());
        } else if (fit.den != 1) {
            QVERIFY(fit.extent(picture.width()) == room.width() || fit.extent(picture.height()) == room.height());
        }
    }

    void theStepsRunInOrderAndStopAtTheEnds()
    {
        for (std::size_t i = 0; i + 1 < kZoomSteps.size(); ++i) {
            QVERIFY(kZoomSteps[i] < kZoomSteps[i + 1]);
            QCOMPARE(zoomStepIn(kZoomSteps[i]), kZoomSteps[i + 1]);
            QCOMPARE(zoomStepOut(kZoomSteps[i + 1]), kZoomSteps[i]);
        }
        QCOMPARE(zoomStepIn(kZoomSteps.back()), kZoomSteps.back());
        QCOMPARE(zoomStepOut(kZoomSteps.front()), kZoomSteps.front());
        // From a fit between two steps, to the steps on either side.
        QCOMPARE(zoomStepIn(Zoom{149, 4096}), (Zoom{1, 16}));
        QCOMPARE(zoomStepIn(Zoom{3000, 4096}), (Zoom{1, 1}));
        QCOMPARE(zoomStepOut(Zoom{3000, 4096}), (Zoom{2, 3}));
    }
};

QTEST_GUILESS_MAIN(ZoomTest)
#include "tst_zoom.moc"
