#include "ButtonArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace vantrel {

const ButtonColours kEnabledButton = {QColor(0x3F, 0xA7, 0xA0), QColor(0x1F, 0x3F, 0xBF)};
// Light enough to read as unavailable next to the coloured buttons, dark
// enough that the word can still be read.
const ButtonColours kDisabledButton = {QColor(0xBC, 0xBC, 0xBC), QColor(0x9C, 0x9C, 0x9C)};

namespace {

// Thickness of the rim, in program pixels, and the spacing of the
// concentric ovals that draw it: a quarter of a device pixel apart, close
// enough that no banding shows.
constexpr double kRimWidth = 6.5;
constexpr double kRimStepInDevicePixels = 0.25;

// The lettering takes the largest pixel size from kLargestLettering down
// whose inked area fits this share of the rectangle inside the rim.
constexpr int kLargestLettering = 24;
constexpr int kSmallestLettering = 8;
constexpr double kLetteringWidthShare = 0.8;
constexpr double kLetteringHeightShare = 0.66;

// 1 at the outer edge of the rim, 0 at its inner edge, easing in and out
// (smoothstep) so that the rim has no hard inner line.
double rimStrength(double inset)
{
    const double t = inset / kRimWidth;
    return 1.0 - t * t * (3 - 2 * t);
}

// `rim` mixed with white: all of it at strength 1, none at 0.
QColor towardsWhite(const QColor& rim, double strength)
{
    return QColor::fromRgbF(float(1 - strength * (1 - rim.redF())), float(1 - strength * (1 - rim.greenF())),
                            float(1 - strength * (1 - rim.blueF())));
}

void paintRim(QPainter& painter, const QRectF& oval, const QColor& rim, int scale)
{
    painter.setPen(Qt::NoPen);
    const double step = kRimStepInDevicePixels / scale;
    for (double inset = 0; inset <= kRimWidth; inset += step) {
        painter.setBrush(towardsWhite(rim, rimStrength(inset)));
        painter.drawEllipse(oval.adjusted(inset, inset, -inset, -inset));
    }
}

// The lettering's font: the largest size that fits `room`.
QFont fittingFont(const QString& text, const QString& family, const QRectF& room)
{
    const QSizeF fit(room.width() * kLetteringWidthShare, room.height() * kLetteringHeightShare);
    QFont font(family);
    font.setHintingPreference(QFont::PreferNoHinting);
    for (int pixels = kLargestLettering; pixels >= kSmallestLettering; --pixels) {
        font.setPixelSize(pixels);
        const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
        if (ink.width() <= fit.width() && ink.height() <= fit.height())
            break;
    }
    return font;
}

void paintLettering(QPainter& painter, const QString& text, const QString& family, const QRectF& room,
                    const QColor& colour)
{
    const QFont font = fittingFont(text, family, room);
    const QFontMetricsF metrics(font);
    // Centres the ink, not the line box: Arabic fonts have tall ascenders
    // and descenders that would push the word off the middle.
    const QRectF ink = metrics.tightBoundingRect(text);
    const QPointF baseline = room.center() - ink.center();
    const QRectF line(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                      metrics.height());

    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    painter.setLayoutDirection(Qt::RightToLeft);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(line, text, option);
}

} // namespace

QImage drawButton(const QString& text, QSize size, int scale, const ButtonColours& colours,
                  const QString& family)
{
    QImage picture(size * scale, QImage::Format_RGB32);
    // The painter works in program pixels and draws each in scale x scale
    // device pixels.
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // Half a pixel in from the edge, so that the outermost oval's
    // antialiased border stays inside the picture.
    const QRectF oval = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRim(painter, oval, colours.rim, scale);
    const QRectF room = oval.adjusted(kRimWidth, kRimWidth, -kRimWidth, -kRimWidth);
    paintLettering(painter, text, family, room, colours.lettering);
    return picture;
}

QImage pressedCopy(const QImage& normal, QSize pressedSize, int scale)
{
    return normal.scaled(pressedSize * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace vantrel
