#include "Form1.h"

#include "ColourReplacement.h"
#include "ColourTable.h"
#include "ImageButton.h"
#include "InvertCommand.h"
#include "Messages.h"
#include "OpenCommand.h"
#include "PictureView.h"
#include "SaveAndExit.h"
#include "Swatch.h"
#include "UserError.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <exception>
#include <new>

namespace vantrel {

namespace {

constexpr double kTwipsPerInch = 1440.0;

// The swatch grid: 12 rows of 32. Rows 0 to 6 are numbered right to left,
// rows 7 to 11 left to right.
constexpr int kGridColumns = 32;
constexpr int kGridRows = 12;
constexpr int kRightToLeftRows = 7;
constexpr int kGridLeft = 240, kGridTop = 5640, kColumnStep = 360, kRowStep = 240;
constexpr int kSwatchWidth = 375, kSwatchHeight = 255;

int swatchIndexAt(int row, int column)
{
    return kGridColumns * row + (row < kRightToLeftRows ? kGridColumns - 1 - column : column);
}

const QString kOutOfMemory = QStringLiteral("الذاكرة لا تكفي لإتمام هذا الأمر.");
const QString kUnexpected = QStringLiteral("تعذّر إتمام هذا الأمر:");

} // namespace

Form1::Form1(Platform& platform, QWidget* parent) : QWidget(parent), platform_(platform)
{
    setWindowTitle(QStringLiteral("Vantrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vantrel.ico")));
    // Positions are absolute; only the texts read right to left.
    setLayoutDirection(Qt::LeftToRight);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Light));
    setPalette(colours);
    setAutoFillBackground(true);
    background_.load(QStringLiteral(":/background.bmp"));

    buildControls();
    // The design size, centred, for when the desktop does not maximize.
    resize(twips(0, 0, 8190, 8340).size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    resetTable(state_);
}

Form1::~Form1() = default;

QRect Form1::twips(int left, int top, int width, int height) const
{
    const double x = logicalDpiX() / kTwipsPerInch, y = logicalDpiY() / kTwipsPerInch;
    return QRect(qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y));
}

ImageButton* Form1::imageButton(const QString& name, const QString& picture, QRect normal, QRect pressed)
{
    const QPixmap up(QStringLiteral(":/%1.bmp").arg(picture));
    const QPixmap down(QStringLiteral(":/%1_pressed.bmp").arg(picture));
    return new ImageButton(name, up, normal, down, pressed, this);
}

void Form1::buildControls()
{
    // Created bottom to top: the picture lies under everything else.
    Image1 = new PictureView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips(0, 0, 2055, 1815));
    connect(Image1, &PictureView::picked, this, [this](ColourValue c) { run([&] { imagePick(editor_, c); }); });

    const auto commandButton = [this](const char* name, const char* caption, QRect at) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(at);
        button->hide();
        return button;
    };
    cmdOpen = commandButton("cmdOpen", "Open", twips(360, 3960, 1215, 495));
    cmdSave = commandButton("cmdSave", "Save", twips(2160, 3960, 1215, 495));
    cmdRe = commandButton("cmdRe", "Aks", twips(3720, 3960, 1215, 495));
    connect(cmdOpen, &QPushButton::clicked, this, [this] { run([&] { openCommand(editor_); }); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { run([&] { saveCommand(editor_); }); });
    connect(cmdRe, &QPushButton::clicked, this, [this] { run([&] { invertCommand(editor_); }); });

    ImgOpen = imageButton(QStringLiteral("ImgOpen"), QStringLiteral("open"), twips(240, 4680, 1605, 870),
                          twips(240, 4700, 1455, 825));
    ImgSave = imageButton(QStringLiteral("ImgSave"), QStringLiteral("save"), twips(1920, 4680, 1605, 810),
                          twips(1950, 4730, 1425, 750));
    ImgRe = imageButton(QStringLiteral("ImgRe"), QStringLiteral("invert"), twips(3480, 4680, 1560, 855),
                        twips(3480, 4700, 1470, 810));
    ImgEnd = imageButton(QStringLiteral("ImgEnd"), QStringLiteral("exit"), twips(5040, 4680, 1605, 840),
                         twips(5160, 4730, 1455, 750));
    // The image buttons run the hidden command buttons' clicks.
    connect(ImgOpen, &ImageButton::activated, cmdOpen, &QPushButton::click);
    connect(ImgSave, &ImageButton::activated, cmdSave, &QPushButton::click);
    connect(ImgRe, &ImageButton::activated, cmdRe, &QPushButton::click);
    connect(ImgEnd, &ImageButton::activated, this, [this] { run([&] { exitCommand(editor_); }); });

    Pico = new Swatch(-1, this);
    Pico->setObjectName(QStringLiteral("Pico"));
    Pico->setGeometry(twips(8640, 5040, 615, 375));
    Pico->hide();

    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int index = swatchIndexAt(row, column);
            auto* swatch = new Swatch(index, this);
            swatch->setObjectName(QStringLiteral("Pic(%1)").arg(index));
            swatch->setGeometry(twips(kGridLeft + kColumnStep * column, kGridTop + kRowStep * row,
                                      kSwatchWidth, kSwatchHeight));
            swatch->hide();
            connect(swatch, &Swatch::focused, this, [this](int i) { swatchFocused(editor_, i); });
            connect(swatch, &Swatch::clicked, this, [this](int i) { run([&] { swatchClicked(editor_, i); }); });
            Pic[std::size_t(index)] = swatch;
        }
    }
}

template <typename Command>
void Form1::run(Command command)
{
    try {
        command();
    } catch (const UserError& error) {
        platform_.showError(error.message());
    } catch (const std::bad_alloc&) {
        platform_.showError(kOutOfMemory);
    } catch (const std::exception& error) {
        // Nothing else is expected here; say so rather than end the program.
        platform_.showError(kUnexpected + QLatin1Char('\n') + QString::fromLocal8Bit(error.what()));
    }
}

void Form1::showPicture(const QImage& picture) { Image1->setPicture(picture); }
const QImage& Form1::picture() const { return Image1->picture(); }
void Form1::repaintNow() { repaint(); }
void Form1::setSwatchVisible(int index, bool visible) { swatch(index)->setVisible(visible); }
ColourValue Form1::swatchColour(int index) const { return swatch(index)->colour(); }
void Form1::setSwatchColour(int index, ColourValue colour) { swatch(index)->setColour(colour); }
QImage Form1::swatchImage(int index) const { return swatch(index)->faceImage(); }
ColourValue Form1::holderColour() const { return Pico->colour(); }
void Form1::setHolderColour(ColourValue colour) { Pico->setColour(colour); }

void Form1::setBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, background_);
}

void Form1::closeEvent(QCloseEvent* event)
{
    windowCleanUp(editor_);
    event->accept();
}

} // namespace vantrel
