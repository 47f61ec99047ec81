// Draws the program's artwork into the assets folder given: the button
// pictures at 1x and 2x, the background tile, the window icon, and the
// icon for the desktop's icon theme at each size and as SVG.
//   draw_assets <assets folder>
// Runs without a display (on the offscreen platform unless told otherwise).

#include "AssetFolder.h"
#include "ButtonArt.h"
#include "IconFile.h"
#include "PaletteIcon.h"
#include "VgaPalette.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

namespace {

using namespace vantrel;

// The lettering's typeface (Debian's fonts-noto-core). The pictures are
// committed, so drawing with whatever font stood in for it would change
// them without anyone asking for it: without it nothing is drawn.
const QString kLetteringFamily = QStringLiteral("Noto Naskh Arabic");

// The button pictures are drawn at each of these device pixel ratios; the
// 1x ones carry no suffix.
constexpr int kScales[] = {1, 2};

struct Button {
    const char* name;
    QString lettering;
    QSize normal;
    QSize pressed;
    // Whether the button is greyed out at times (it then has a picture for
    // that, of the normal size).
    bool canBeDisabled;
};

const Button kButtons[] = {
    {"open", QStringLiteral("فتح"), {107, 58}, {97, 55}, false},
    {"save", QStringLiteral("حفظ"), {107, 54}, {95, 50}, true},
    {"invert", QStringLiteral("عكس الألوان"), {104, 57}, {98, 54}, true},
    {"exit", QStringLiteral("خروج"), {107, 56}, {97, 50}, false},
    {"undo", QStringLiteral("تراجع"), {107, 56}, {97, 50}, true},
    {"redo", QStringLiteral("إعادة"), {107, 56}, {97, 50}, true},
};

// The desktop's name for the icon, and the sizes its theme looks for.
const QString kApplicationId = QStringLiteral("org.vantrel.Vantrel");
constexpr int kThemeIconSizes[] = {16, 32, 48, 64, 128, 256};

// A plain white tile with one orange pixel in its top-right corner.
constexpr QSize kBackgroundSize(31, 27);
constexpr QRgb kBackgroundMarker = 0xFFFF8000;

QString bitmapName(const char* button, const char* look, int scale)
{
    return QString::fromLatin1(button) + QString::fromLatin1(look)
        + (scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale)) + QStringLiteral(".bmp");
}

void drawButtons(AssetFolder& assets)
{
    for (const int scale : kScales) {
        for (const Button& button : kButtons) {
            const QImage normal = drawButton(button.lettering, button.normal, scale, kEnabledButton, kLetteringFamily);
            assets.writeBitmap(bitmapName(button.name, "", scale), normal);
            assets.writeBitmap(bitmapName(button.name, "_pressed", scale), pressedCopy(normal, button.pressed, scale));
            if (button.canBeDisabled)
                assets.writeBitmap(bitmapName(button.name, "_disabled", scale),
                                   drawButton(button.lettering, button.normal, scale, kDisabledButton, kLetteringFamily));
        }
    }
}

void drawBackground(AssetFolder& assets)
{
    QImage background(kBackgroundSize, QImage::Format_RGB32);
    background.fill(Qt::white);
    background.setPixel(kBackgroundSize.width() - 1, 0, kBackgroundMarker);
    assets.writeBitmap(QStringLiteral("background.bmp"), background);
}

void drawIcons(AssetFolder& assets)
{
    assets.writeFile(QStringLiteral("vantrel.ico"), encodeIcon(drawPalettePixels(), kVgaPalette));
    for (const int size : kThemeIconSizes)
        assets.writePng(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kApplicationId),
                        drawPaletteIcon(size));
    assets.writeFile(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(kApplicationId), paletteIconSvg());
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    if (!QFontDatabase::families().contains(kLetteringFamily)) {
        std::fprintf(stderr, "the font %s is missing (Debian package fonts-noto-core)\n", qPrintable(kLetteringFamily));
        return 1;
    }

    AssetFolder assets(QString::fromLocal8Bit(argv[1]));
    try {
        drawButtons(assets);
        drawBackground(assets);
        drawIcons(assets);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return assets.allWritten() ? 0 : 1;
}
