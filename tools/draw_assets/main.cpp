// Draws the program's button pictures, background tile and window icon.
// Usage: draw_assets <output-folder>   (run headless with QT_QPA_PLATFORM=offscreen)
//
// Every file is written byte by byte so the on-disk format is exactly what the
// program expects: 24-bit uncompressed bottom-up BMPs and a 16-colour ICO.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// BMP layout: 14-byte file header followed by a 40-byte BITMAPINFOHEADER.
constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize; // 54
constexpr quint16 kBmpMagic = 0x4D42;                                    // "BM"
constexpr quint32 kBiRgb = 0;                                            // no compression

// ICO layout: ICONDIR, one ICONDIRENTRY, then the image (header, palette, XOR, AND).
constexpr int kIconDirSize = 6;
constexpr int kIconDirEntrySize = 16;
constexpr int kIconSize = 32;
constexpr int kIconColours = 16;

const QColor kRim(0x3F, 0xA7, 0xA0);
const QColor kLettering(0x1F, 0x3F, 0xBF);
constexpr double kRimWidth = 6.5;

// The 16 standard VGA colours, in the usual Windows palette order.
constexpr std::array<QRgb, kIconColours> kVga = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
    0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
    0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
enum Vga { Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver,
           Gray, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White };

void put16(QByteArray &out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
void put32(QByteArray &out, quint32 v) { put16(out, quint16(v & 0xFFFF)); put16(out, quint16(v >> 16)); }

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%-22s %6lld bytes\n", qPrintable(QDir(path).dirName()), qint64(bytes.size()));
    return true;
}

// Writes 24 bits per pixel, rows padded to 4 bytes, stored bottom row first.
QByteArray encodeBmp(const QImage &source)
{
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int stride = (img.width() * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(stride) * quint32(img.height());

    QByteArray out;
    put16(out, kBmpMagic);
    put32(out, kBmpPixelOffset + pixelBytes); // file size
    put32(out, 0);                            // reserved
    put32(out, kBmpPixelOffset);
    put32(out, kBmpInfoHeaderSize);
    put32(out, quint32(img.width()));
    put32(out, quint32(img.height()));        // positive height: bottom-up
    put16(out, 1);                            // planes
    put16(out, 24);                           // bits per pixel
    put32(out, kBiRgb);
    put32(out, pixelBytes);
    put32(out, 2835);                         // 72 dpi, in pixels per metre
    put32(out, 2835);
    put32(out, 0);                            // colours used
    put32(out, 0);                            // important colours

    for (int y = img.height() - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            out.append(char(qBlue(line[x]))).append(char(qGreen(line[x]))).append(char(qRed(line[x])));
        out.append(QByteArray(stride - img.width() * 3, '\0'));
    }
    return out;
}

QString pickArabicFont()
{
    const QStringList families = QFontDatabase::families();
    for (const QString &name : {u"Noto Naskh Arabic"_qs, u"Noto Sans Arabic"_qs, u"DejaVu Sans"_qs})
        if (families.contains(name))
            return name;
    return QString(); // let fontconfig choose
}

// An oval whose teal rim fades to white towards the middle, with centred lettering.
QImage drawButton(const QString &text, QSize size, const QString &family)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Concentric insets, each a little lighter, give a soft rim of even thickness.
    const QRectF oval = QRectF(img.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    for (double inset = 0; inset <= kRimWidth; inset += 0.25) {
        const double t = inset / kRimWidth;
        const double k = 1.0 - t * t * (3 - 2 * t); // smoothstep falloff
        p.setBrush(QColor::fromRgbF(1 - k * (1 - kRim.redF()), 1 - k * (1 - kRim.greenF()),
                                    1 - k * (1 - kRim.blueF())));
        p.drawEllipse(oval.adjusted(inset, inset, -inset, -inset));
    }

    // Largest size whose inked area fits the rectangle inscribed in the inner oval.
    const QRectF room = oval.adjusted(kRimWidth, kRimWidth, -kRimWidth, -kRimWidth);
    const QSizeF fit(room.width() * 0.8, room.height() * 0.66);
    QFont font(family);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRectF ink;
    for (int px = 24; px >= 8; --px) {
        font.setPixelSize(px);
        ink = QFontMetricsF(font).tightBoundingRect(text);
        if (ink.width() <= fit.width() && ink.height() <= fit.height())
            break;
    }

    // Centre the ink, not the line box: Arabic fonts have tall ascenders/descenders.
    const QFontMetricsF fm(font);
    const QPointF baseline = room.center() - ink.center();
    const QRectF line(baseline.x(), baseline.y() - fm.ascent(), fm.horizontalAdvance(text), fm.height());

    QTextOption opt(Qt::AlignHCenter | Qt::AlignTop);
    opt.setTextDirection(Qt::RightToLeft);
    opt.setWrapMode(QTextOption::NoWrap);
    p.setLayoutDirection(Qt::RightToLeft);
    p.setFont(font);
    p.setPen(kLettering);
    p.drawText(line, text, opt);
    return img;
}

// 16-colour icon: a painter's palette with paint dabs, drawn straight in VGA colours.
QByteArray encodeIcon()
{
    QImage art(kIconSize, kIconSize, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    {
        QPainter p(&art); // no antialiasing: every pixel must be an exact palette colour
        p.setPen(QColor(kVga[Gray]));
        p.setBrush(QColor(kVga[White]));
        p.drawEllipse(QRect(0, 3, 31, 26));
        p.setCompositionMode(QPainter::CompositionMode_Source); // punch the thumb hole
        p.setBrush(Qt::transparent);
        p.drawEllipse(QRect(18, 17, 7, 7));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QColor(kVga[Black]));
        const std::array<std::pair<QPoint, Vga>, 6> dabs = {{
            {{4, 9}, Red}, {{11, 5}, Yellow}, {{19, 6}, Lime},
            {{24, 11}, Blue}, {{4, 17}, Fuchsia}, {{11, 20}, Aqua}}};
        for (const auto &[at, colour] : dabs) {
            p.setBrush(QColor(kVga[colour]));
            p.drawEllipse(QRect(at, QSize(6, 6)));
        }
    }

    const int xorStride = kIconSize / 2;                 // 4 bits per pixel
    const int andStride = ((kIconSize + 31) / 32) * 4;   // 1 bit per pixel, 4-byte rows
    const quint32 imageBytes = kBmpInfoHeaderSize + kIconColours * 4
                               + (xorStride + andStride) * kIconSize;

    QByteArray out;
    put16(out, 0);                      // reserved
    put16(out, 1);                      // type: icon
    put16(out, 1);                      // image count
    out.append(char(kIconSize)).append(char(kIconSize));
    out.append(char(kIconColours)).append(char(0));
    put16(out, 1);                      // planes
    put16(out, 4);                      // bits per pixel
    put32(out, imageBytes);
    put32(out, kIconDirSize + kIconDirEntrySize);

    put32(out, kBmpInfoHeaderSize);
    put32(out, kIconSize);
    put32(out, kIconSize * 2);          // XOR and AND masks stacked
    put16(out, 1);
    put16(out, 4);
    put32(out, kBiRgb);
    put32(out, (xorStride + andStride) * kIconSize);
    put32(out, 0);
    put32(out, 0);
    put32(out, kIconColours);
    put32(out, 0);
    for (QRgb c : kVga)
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));

    // XOR pixels (two per byte, high nibble first) and the AND mask, both bottom row first.
    // Transparent pixels get mask bit 1 and colour 0.
    QByteArray mask;
    for (int y = kIconSize - 1; y >= 0; --y) {
        QByteArray maskRow(andStride, '\0');
        for (int x = 0; x < kIconSize; ++x) {
            const QRgb px = art.pixel(x, y);
            int index = Black;
            if (qAlpha(px) == 0)
                maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
            else
                index = int(std::find(kVga.begin(), kVga.end(), px) - kVga.begin());
            if (index >= kIconColours)
                qFatal("icon pixel %d,%d is not a palette colour", x, y);
            if (x % 2 == 0)
                out.append(char(index << 4));
            else
                out.back() = char(out.back() | index);
        }
        mask.append(maskRow);
    }
    out.append(mask);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString family = pickArabicFont();
    std::printf("lettering font: %s\n", qPrintable(family));

    struct Button { const char *name; QString text; QSize normal, pressed; };
    const Button buttons[] = {
        {"open", u"فتح"_qs, {107, 58}, {97, 55}},
        {"save", u"حفظ"_qs, {107, 54}, {95, 50}},
        {"invert", u"عكس الألوان"_qs, {104, 57}, {98, 54}},
        {"exit", u"خروج"_qs, {107, 56}, {97, 50}},
    };

    bool ok = true;
    for (const Button &b : buttons) {
        const QImage normal = drawButton(b.text, b.normal, family);
        // The pressed look is the same picture shrunk, so the button seems pushed in.
        const QImage pressed = normal.scaled(b.pressed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ok &= writeFile(dir.filePath(QString::fromLatin1(b.name) + ".bmp"), encodeBmp(normal));
        ok &= writeFile(dir.filePath(QString::fromLatin1(b.name) + "_pressed.bmp"), encodeBmp(pressed));
    }

    QImage background(31, 27, QImage::Format_RGB32);
    background.fill(Qt::white);
    background.setPixel(30, 0, qRgb(0xFF, 0x80, 0x00)); // orange marker, top-right corner
    ok &= writeFile(dir.filePath("background.bmp"), encodeBmp(background));
    ok &= writeFile(dir.filePath("vantrel.ico"), encodeIcon());
    return ok ? 0 : 1;
}
