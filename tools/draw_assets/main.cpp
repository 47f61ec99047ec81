// Draws the program's artwork into the assets folder given: the button
// pictures, the background tile and the window icon.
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

struct Button {
    const char* name;
    QString lettering;
    QSize normal;
    QSize pressed;
};

const Button kButtons[] = {
    {"open", QStringLiteral("فتح"), {107, 58}, {97, 55}},
    {"save", QStringLiteral("حفظ"), {107, 54}, {95, 50}},
    {"invert", QStringLiteral("عكس الألوان"), {104, 57}, {98, 54}},
    {"exit", QStringLiteral("خروج"), {107, 56}, {97, 50}},
};

// A plain white tile with one orange pixel in its top-right corner.
constexpr QSize kBackgroundSize(31, 27);
constexpr QRgb kBackgroundMarker = 0xFFFF8000;

QString bitmapName(const char* button, const char* look)
{
    return QString::fromLatin1(button) + QString::fromLatin1(look) + QStringLiteral(".bmp");
}

void drawButtons(AssetFolder& assets)
{
    constexpr int scale = 1;
    for (const Button& button : kButtons) {
        const QImage normal = drawButton(button.lettering, button.normal, scale, kEnabledButton, kLetteringFamily);
        assets.writeBitmap(bitmapName(button.name, ""), normal);
        assets.writeBitmap(bitmapName(button.name, "_pressed"), pressedCopy(normal, button.pressed, scale));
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
