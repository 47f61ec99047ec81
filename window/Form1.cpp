#include "Form1.h"

#include "AccessibleControls.h"
#include "BackgroundWork.h"
#include "BitmapError.h"
#include "BitmapReader.h"
#include "ColourReplacement.h"
#include "FailureMessage.h"
#include "FileNames.h"
#include "HistoryCommands.h"
#include "ImageButton.h"
#include "InvertCommand.h"
#include "KeyPositions.h"
#include "Messages.h"
#include "OpenCommand.h"
#include "PictureView.h"
#include "Recovery.h"
#include "ScrollBars.h"
#include "SaveAndExit.h"
#include "StartCommand.h"
#include "StatusLine.h"
#include "Swatch.h"
#include "SwatchArea.h"
#include "SwatchGrid.h"
#include "WindowSurface.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollArea>
#include <QSessionManager>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>
#include <new>

namespace vantrel {

namespace {

constexpr double kTwipsPerInch = 1440.0;

// Where the swatch grid lies (its rows and numbering: SwatchGrid.h).
constexpr int kGridLeft = 240, kGridTop = 5640, kColumnStep = 360, kRowStep = 240;
constexpr int kSwatchWidth = 375, kSwatchHeight = 255;
// How long the pointer rests on a colour past the table before its pixels
// are counted (in a picture of at most PointerCount::kLargestPicture).
constexpr int kCountAfterMs = 150;
// Between the controls and the window's right and bottom edges, at least.
constexpr int kMargin = 120;
// The block of controls below the picture: its top edge (the image
// buttons'), and the height it takes from the window's bottom edge (the
// grid's bottom edge at 8535 and a margin of 225).
constexpr int kBlockTop = 4680;
constexpr int kBlockReach = 8760;
// The smallest picture area the window keeps, in pixels.
constexpr int kLeastPictureWidth = 200, kLeastPictureHeight = 150;

} // namespace

Form1::Form1(Platform& platform, std::unique_ptr<WorkingFiles> files, QWidget* parent)
    : QWidget(parent), platform_(platform),
      files_(files ? std::move(files)
                   : std::make_unique<WorkingFiles>(WorkingFiles::runtimeDirFromEnvironment(),
                                                    WorkingFiles::tempDirFromEnvironment()))
{
    installAccessibleControls();
    setWindowTitle(QStringLiteral("Vantrel"));
    QIcon icon(QStringLiteral(":/vantrel.ico"));
    for (const char* size : {"48x48", "256x256"})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1/apps/org.vantrel.Vantrel.png").arg(QLatin1String(size)));
    setWindowIcon(icon);
    // Positions are absolute; only the texts read right to left.
    setLayoutDirection(Qt::LeftToRight);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Light));
    setPalette(colours);
    setAcceptDrops(true);

    // The surface scrolls as a whole only when the window is smaller than
    // its controls (a small screen at a large scale).
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    surface_ = new WindowSurface(scroller_);
    scroller_->setWidget(surface_);
    status_ = new StatusLine(this);
    buildControls();
    work_ = new BackgroundWork(*this, *Image1, *status_);
    document_.setRunner(work_);
    // The cursor's pixel, which a screen reader hears with the picture
    // area, was held while the rows changed; it is told again once the
    // document has taken the work's end.
    work_->setAfterWork([this] {
        if (Image1->hasFocus())
            if (const auto cursor = Image1->keyboardCursor())
                showPointer(*cursor, true);
    });
    addShortcuts();
    describeButtons();
    setTabOrder();
    fitToControls();
    document_.addObserver(screenObserver_);
    document_.addObserver(recoveryRecord_);
    document_.addAnalysis(pointerCount_);
    screenObserver_.showAll(document_);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Form1::commitData, Qt::DirectConnection);
    run([&] { startUp(editor_); });
}

void Form1::fitToControls()
{
    // The grid's swatches are hidden until a picture lists its colours, so
    // the extent is worked out from where they all lie.
    blockDesign_.top = twips(0, kBlockTop, 0, 0).top();
    blockDesign_.grid = swatchArea_->geometry();
    blockDesign_.step = twips(0, 0, kColumnStep, kRowStep).size();
    blockDesign_.swatch = twips(0, 0, kSwatchWidth, kSwatchHeight).size();
    // The tolerance beside the buttons may go out of view in a window
    // narrower than the grid; the buttons may not.
    for (const auto& [control, place] : block_)
        if (control != swatchArea_ && control != tolerance_->parentWidget())
            blockDesign_.rowRight = std::max(blockDesign_.rowRight, control->geometry().right() + 1);
    blockDesign_.margin = twips(0, 0, kMargin, 0).width();
    blockDesign_.reach = twips(0, 0, 0, kBlockReach).height();
    blockDesign_.leastPicture = QSize(kLeastPictureWidth, kLeastPictureHeight);
    controlsExtent_ = blockDesign_.grid;
    for (const auto& [control, place] : block_)
        controlsExtent_ |= control->geometry();
    // A little room on the right and below.
    const QSize margin = twips(0, 0, kMargin, kMargin).size();
    controlsExtent_.adjust(0, 0, margin.width(), margin.height());
    // Never smaller than the buttons, two rows of swatches, a small
    // picture area and the status line, unless the screen is.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize least = leastSurface(blockDesign_, scrollBarExtent()) + QSize(0, status_->height());
    // The screen's room less the title bar and the frame that the window
    // manager adds, so that the status line stays on a small screen.
    const int frame = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize room = screen ? screen->availableGeometry().size() - QSize(0, frame) : designSize();
    setMinimumSize(least.boundedTo(room));
    // The design size, centred, for when the desktop does not maximize.
    resize(designSize().boundedTo(room).expandedTo(minimumSize()));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

QSize Form1::designSize() const
{
    return QSize(controlsExtent_.right() + 1, controlsExtent_.bottom() + 1 + status_->height());
}

int Form1::scrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_); }

Form1::~Form1()
{
    document_.setRunner(nullptr);
    document_.removeObserver(recoveryRecord_);
    document_.removeObserver(screenObserver_);
    document_.removeAnalysis(pointerCount_);
}

QRect Form1::twips(int left, int top, int width, int height) const
{
    const double x = logicalDpiX() / kTwipsPerInch, y = logicalDpiY() / kTwipsPerInch;
    return QRect(qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y));
}

QPixmap Form1::art(const QString& name) const
{
    // On a screen scaled up, the picture drawn for twice the pixels.
    if (devicePixelRatioF() > 1) {
        QPixmap sharp(QStringLiteral(":/%1@2x.bmp").arg(name));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2);
            return sharp;
        }
    }
    return QPixmap(QStringLiteral(":/%1.bmp").arg(name));
}

ImageButton* Form1::imageButton(const QString& name, const QString& picture, QRect normal, QRect pressed,
                                bool greyable)
{
    const QPixmap greyed = greyable ? art(picture + QStringLiteral("_disabled")) : QPixmap();
    auto* button = new ImageButton(name, art(picture), normal, art(picture + QStringLiteral("_pressed")), pressed,
                                   surface_, greyed);
    button->setAccessibleName(messages::buttonName(picture));
    buttonPictures_.emplace_back(button, picture);
    return button;
}

void Form1::buildControls()
{
    // Created bottom to top: the picture lies under everything else.
    Image1 = new PictureView(surface_);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips(0, 0, 2055, 1815));
    Image1->setAccessibleName(messages::pictureAreaName());
    connect(Image1, &PictureView::picked, this, [this](ColourValue c) { run([&] { imagePick(editor_, c); }); });

    const auto commandButton = [this](const char* name, const char* caption, QRect at) {
        auto* button = new QPushButton(QString::fromLatin1(caption), surface_);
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
                          twips(1950, 4730, 1425, 750), true);
    ImgRe = imageButton(QStringLiteral("ImgRe"), QStringLiteral("invert"), twips(3480, 4680, 1560, 855),
                        twips(3480, 4700, 1470, 810), true);
    ImgEnd = imageButton(QStringLiteral("ImgEnd"), QStringLiteral("exit"), twips(5040, 4680, 1605, 840),
                         twips(5160, 4730, 1455, 750));
    // Undo and redo follow on the same row, inside the swatch grid's width.
    ImgUndo = imageButton(QStringLiteral("ImgUndo"), QStringLiteral("undo"), twips(6720, 4680, 1605, 840),
                          twips(6840, 4730, 1455, 750), true);
    ImgRedo = imageButton(QStringLiteral("ImgRedo"), QStringLiteral("redo"), twips(8400, 4680, 1605, 840),
                          twips(8520, 4730, 1455, 750), true);
    // The image buttons run the hidden command buttons' clicks.
    connect(ImgOpen, &ImageButton::activated, cmdOpen, &QPushButton::click);
    connect(ImgSave, &ImageButton::activated, cmdSave, &QPushButton::click);
    connect(ImgRe, &ImageButton::activated, cmdRe, &QPushButton::click);
    connect(ImgEnd, &ImageButton::activated, this, [this] { run([&] { exitCommand(editor_); }); });
    connect(ImgUndo, &ImageButton::activated, this, [this] { run([&] { undoCommand(editor_); }); });
    connect(ImgRedo, &ImageButton::activated, this, [this] { run([&] { redoCommand(editor_); }); });

    Pico = new Swatch(-1, surface_);
    Pico->setObjectName(QStringLiteral("Pico"));
    Pico->setGeometry(twips(8640, 5040, 615, 375));
    Pico->hide();

    buildSimilarityControls();

    // The grid lies in an area of its own, which scrolls where the window
    // has no room for all of it.
    const QRect grid = twips(kGridLeft, kGridTop, kColumnStep * (kGridColumns - 1) + kSwatchWidth,
                             kRowStep * (kGridRows - 1) + kSwatchHeight);
    swatchArea_ = new SwatchArea(grid.size(), twips(0, 0, kColumnStep, kRowStep).size(), surface_);
    swatchArea_->setGeometry(grid);
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int index = swatchIndexAt(row, column);
            auto* swatch = new Swatch(index, swatchArea_->grid());
            swatch->setObjectName(QStringLiteral("Pic(%1)").arg(index));
            swatch->setGeometry(twips(kGridLeft + kColumnStep * column, kGridTop + kRowStep * row,
                                      kSwatchWidth, kSwatchHeight)
                                    .translated(-grid.topLeft()));
            swatch->hide();
            connect(swatch, &Swatch::focused, this, [this, swatch](int i) {
                swatchArea_->reveal(swatch);
                run([&] { swatchFocused(editor_, i); });
            });
            connect(swatch, &Swatch::clicked, this, [this](int i) { run([&] { swatchClicked(editor_, i); }); });
            connect(swatch, &Swatch::stepKey, this, &Form1::moveSwatchFocus);
            Pic[std::size_t(index)] = swatch;
        }
    }

    // What a screen reader finds on the surface: the picture, the buttons,
    // the tolerance beside them, the swatches that show a colour; not the
    // hidden command buttons nor the holder.
    listAccessibleChildren(surface_, {Image1, ImgOpen, ImgSave, ImgRe, ImgEnd, ImgUndo, ImgRedo,
                                      tolerance_->parentWidget(), swatchArea_});
    swatchArea_->setAccessibleName(messages::swatchGridName());
    listAccessibleChildren(swatchArea_->grid(), QList<QWidget*>(Pic.begin(), Pic.end()));

    // Everything but the picture moves as one block.
    for (QObject* child : surface_->children())
        if (auto* control = qobject_cast<QWidget*>(child); control && control != Image1)
            block_.emplace_back(control, control->pos());

    connect(Image1, &PictureView::hovered, this, &Form1::showPointer);
    // The keyboard's cursor shows in the status line as the pointer does.
    connect(Image1, &PictureView::cursorMoved, this, [this](QPoint pixel) { showPointer(pixel, true); });
    countTimer_ = new QTimer(this);
    countTimer_->setSingleShot(true);
    countTimer_->setInterval(kCountAfterMs);
    connect(countTimer_, &QTimer::timeout, this, [this] {
        // While a pass rewrites the rows the view counts nothing, and the
        // line follows the pointer again once the work is back.
        if (!pointer_)
            return;
        const auto colour = Image1->colourAt(*pointer_);
        const auto pixels = colour ? Image1->pixelsOf(*colour) : std::nullopt;
        if (pixels) {
            counted_.emplace(*colour, *pixels);
            showPointer(*pointer_, true);
        }
    });
    connect(Image1, &PictureView::zoomChanged, this, [this] {
        status_->showZoom(Image1->hasPicture() ? messages::zoomStatus(Image1->zoom().factor()) : QString());
    });
}

void Form1::buildSimilarityControls()
{
    // Beside the last button, within the grid's width: the tolerance with
    // its label above, the choice of keeping the shading below, read
    // right to left.
    auto* similar = new QWidget(surface_);
    similar->setObjectName(QStringLiteral("Similarity"));
    similar->setLayoutDirection(Qt::RightToLeft);
    similar->setGeometry(twips(10080, 4680, 1695, 870));
    auto* label = new QLabel(messages::toleranceLabel(), similar);
    tolerance_ = new QSpinBox(similar);
    tolerance_->setObjectName(QStringLiteral("Tolerance"));
    tolerance_->setRange(0, 100);
    tolerance_->setSuffix(QStringLiteral("%"));
    tolerance_->setAccessibleName(messages::toleranceName());
    label->setBuddy(tolerance_);
    keepShading_ = new QCheckBox(messages::keepShadingLabel(), similar);
    keepShading_->setObjectName(QStringLiteral("KeepShading"));
    keepShading_->setAccessibleName(messages::keepShadingName());
    const QRect top = twips(0, 0, 1695, 435), bottom = twips(0, 435, 1695, 435);
    const int labelWidth = std::min(label->sizeHint().width(), top.width() / 2);
    // Right to left: the label at the right edge, the box left of it.
    label->setGeometry(top.right() + 1 - labelWidth, top.top(), labelWidth, top.height());
    tolerance_->setGeometry(top.left(), top.top(), top.width() - labelWidth - 2, top.height());
    keepShading_->setGeometry(bottom);
}

void Form1::addShortcuts()
{
    // Every key is a command: while work is under way it does nothing.
    const auto command = [this](void (*what)(Editor&)) { return [this, what] { run([&] { what(editor_); }); }; };
    const auto view = [this](auto what) { return [this, what] { run(what); }; };
    // A held key repeats undo and redo, but opens no second dialog.
    shortcuts_ = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), command(openCommand), false, ImgOpen},
        {QKeySequence(Qt::CTRL | Qt::Key_S), command(saveCommand), false, ImgSave},
        {QKeySequence(Qt::CTRL | Qt::Key_I), command(invertCommand), false, ImgRe},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), command(exitCommand), false, ImgEnd},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), command(undoCommand), true, ImgUndo},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), command(redoCommand), true, ImgRedo},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), command(redoCommand), true, ImgRedo},
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), view([this] { Image1->zoomIn(); }), true},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), view([this] { Image1->zoomIn(); }), true},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), view([this] { Image1->zoomOut(); }), true},
        {QKeySequence(Qt::CTRL | Qt::Key_0), view([this] { Image1->zoomToActualSize(); }), false},
        {QKeySequence(Qt::CTRL | Qt::Key_9), view([this] { Image1->zoomToFit(); }), false},
    };
    for (const Shortcut& shortcut : shortcuts_) {
        auto* keys = new QShortcut(shortcut.keys, this);
        keys->setAutoRepeat(shortcut.repeats);
        connect(keys, &QShortcut::activated, this, shortcut.command);
    }
}

void Form1::describeButtons()
{
    for (const auto& [button, picture] : buttonPictures_) {
        QStringList keys;
        for (const Shortcut& shortcut : shortcuts_)
            if (shortcut.button == button)
                keys << shortcut.keys.toString(QKeySequence::PortableText);
        button->setToolTip(messages::buttonToolTip(picture, keys));
    }
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // A layout without Latin letters or digits: the shortcut of the key's
    // position.
    const auto letter = latinLetterByPosition(*event);
    if (const auto key = letter ? letter : latinKeyByPosition(*event)) {
        const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, *key);
        for (const Shortcut& shortcut : shortcuts_) {
            if (shortcut.keys[0] == pressed) {
                if (shortcut.repeats || !event->isAutoRepeat())
                    shortcut.command();
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

template <typename Command>
void Form1::run(Command command)
{
    // The window's commands wait for no work: while the document's is under
    // way they are not taken at all, and nothing shows but the busy cursor.
    if (document_.working())
        return;
    struct Running {
        Form1& form;
        explicit Running(Form1& f) : form(f) { ++form.commandsRunning_; }
        ~Running()
        {
            if (--form.commandsRunning_ == 0 && std::exchange(form.closeWaiting_, false))
                QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
        }
    } running(*this);
    QString failure;
    try {
        command();
    } catch (const WorkUnderWay&) {
        // Refused by the document itself: nothing was changed.
    } catch (const std::exception&) {
        failure = failureMessage(std::current_exception());
    }
    // What the command changed the window was told of by the document's
    // notice (showUpdate); a command that changed nothing leaves it as it is.
    // Once the program is ending, no message holds it up.
    if (!failure.isEmpty() && !endingFromOutside_)
        platform_.showError(failure);
}

void Form1::setTabOrder()
{
    // The image buttons, then the swatches in index order, then the
    // picture. The grid is one stop: Tab enters it at its first shown
    // swatch (Shift+Tab at its last) and leaves it from any.
    QWidget* previous = ImgOpen;
    for (QWidget* next : std::initializer_list<QWidget*>{ImgSave, ImgRe, ImgEnd, ImgUndo, ImgRedo}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    for (Swatch* swatch : Pic) {
        QWidget::setTabOrder(previous, swatch);
        previous = swatch;
    }
    QWidget::setTabOrder(previous, Image1);
    // Then the tolerance and the choice beside it.
    QWidget::setTabOrder(Image1, tolerance_);
    QWidget::setTabOrder(tolerance_, keepShading_);
}

void Form1::moveSwatchFocus(int from, int key)
{
    // The shown swatches are the first ones.
    const auto shown = std::find_if(Pic.begin(), Pic.end(), [](const Swatch* s) { return s->isHidden(); });
    if (const auto to = swatchAfterKey(from, key, int(shown - Pic.begin())))
        swatch(*to)->setFocus(Qt::OtherFocusReason);
}

void Form1::layOut()
{
    const int statusHeight = status_->height();
    status_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    scroller_->setGeometry(0, 0, width(), height() - statusHeight);
    // The surface is the room above the status line, or the least room
    // the controls take where that is smaller (a screen smaller than the
    // window's least size); only then does it scroll.
    const int bar = scrollBarExtent();
    surface_->resize(scroller_->size().expandedTo(leastSurface(blockDesign_, bar)));
    // Its bars are set here, at once, as the picture's are (PictureView).
    const auto [across, down] = scrollBarsNeeded(surface_->size(), scroller_->size(), bar);
    scroller_->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    // The block keeps to the bottom edge; its controls keep their places
    // among themselves, and the grid shows what fits of it.
    // The tolerance stands beside the last button where the row has room
    // for it; in a narrower window it stands beside the grid instead,
    // which shows that many columns fewer, so that it is never cut.
    QWidget* similar = tolerance_->parentWidget();
    const auto similarAt = std::find_if(block_.begin(), block_.end(),
                                        [similar](const auto& entry) { return entry.first == similar; })->second;
    const int room = visibleArea().width();
    const bool similarBesideButtons = similarAt.x() + similar->width() + blockDesign_.margin <= room;
    const QSize gridRoom = similarBesideButtons
                               ? surface_->size()
                               : surface_->size() - QSize(similar->width() + blockDesign_.margin, 0);
    const BlockPlace place = placeBlock(blockDesign_, gridRoom, height(), bar);
    blockOffset_ = place.top - blockDesign_.top;
    for (const auto& [control, at] : block_)
        control->move(at + QPoint(0, blockOffset_));
    swatchArea_->showPart(place.gridView, place.across, place.down);
    if (!similarBesideButtons)
        similar->move(swatchArea_->x() + place.gridView.width() + blockDesign_.margin,
                      std::min(swatchArea_->y(), surface_->height() - similar->height()));
    // The window's width: where the surface scrolls, the part in view, so
    // that the picture's own scroll bars are in view too.
    Image1->setGeometry(0, 0, visibleArea().width(), place.top);
}

void Form1::describePicture(const QString& cursor)
{
    const QString described =
        cursor.isEmpty() ? pictureDescription_ : pictureDescription_ + QStringLiteral(" · ") + cursor;
    if (Image1->accessibleDescription() != described)
        Image1->setAccessibleDescription(described);
}

void Form1::showPointer(QPoint pixel, bool onPicture)
{
    // The table may be changing on the work's thread; the line follows
    // the pointer again once the work is back.
    if (document_.working())
        return;
    const auto under = onPicture ? Image1->colourAt(pixel) : std::nullopt;
    countTimer_->stop();
    if (!under) {
        pointer_.reset();
        pointerCount_.follow(std::nullopt);
        status_->showPointer(QString());
        return;
    }
    const ColourValue colour = *under;
    pointer_ = pixel;
    pointerCount_.follow(pixel);
    std::optional<std::int64_t> pixels;
    if (state().Listed.contains(colour))
        pixels = state().Listed.pixels(colour);
    else if (counted_ && counted_->first == colour)
        pixels = counted_->second;
    else if (std::int64_t(Image1->pictureSize().width()) * Image1->pictureSize().height() <= PointerCount::kLargestPicture)
        countTimer_->start();
    std::optional<int> alpha;
    if (const AlphaPlane* plane = document().isOpen() ? document().copy().alpha() : nullptr)
        alpha = plane->at(pixel.x(), pixel.y());
    const QString text = messages::pointerStatus(pixel.x(), pixel.y(), colour, pixels, alpha);
    status_->showPointer(text);
    // A screen reader hears the pixel under the keyboard's cursor with
    // the picture area's description.
    if (Image1->hasFocus() && Image1->keyboardCursor() == pixel)
        describePicture(text);
}

void Form1::offerRecovery()
{
    run([&] { recoveredAtStart_ = vantrel::offerRecovery(editor_); });
}

void Form1::closeWithoutAsking()
{
    ending_ = Ending::KeepingUnsaved;
    endingFromOutside_ = true;
    // An Open or a Save under way stops at once, losing nothing: what is
    // unsaved stays in the working copy for the next start.
    work_->cancel();
    // Asked from outside while a command waits in one of its dialogs: the
    // dialog is cancelled, the command ends, then the window closes.
    if (commandsRunning_ > 0) {
        closeWaiting_ = true;
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    } else {
        close();
    }
}

void Form1::showUpdate(const ScreenUpdate& update)
{
    if (update.noPicture) {
        Image1->clearPicture();
        pointer_.reset();
        pointerCount_.follow(std::nullopt);
    }
    if (update.picture) {
        Image1->setPicture(*update.picture);
        Image1->scrollTo(QPoint(0, 0));
        // The grid's first row runs from its right end: the first swatches
        // in view where only part of the grid is.
        swatchArea_->reveal(Pic.front());
    }
    if (!update.changedRows.empty())
        Image1->rowsChanged(update.changedRows);
    // A count made with the change comes with it; one from before is gone.
    if (update.noPicture || update.picture)
        counted_.reset();
    else if (!update.changedRows.empty())
        counted_ = pointerCount_.take();
    for (const ScreenUpdate::Swatch& face : update.swatches) {
        Swatch* shown = swatch(face.index);
        shown->setColour(face.colour);
        shown->setToolTip(face.toolTip);
        shown->setAccessibleName(face.name);
    }
    if (update.swatchesShown) {
        const int shown = *update.swatchesShown;
        for (int i = 0; i < kSwatchCount; ++i)
            if (swatch(i)->isHidden() == (i < shown)) {
                swatch(i)->setVisible(i < shown);
                tellShownOrHidden(swatch(i));
            }
        // The shown swatches are the first ones: a row is in use while its
        // first swatch shows.
        swatchArea_->setRowsInUse((shown + kGridColumns - 1) / kGridColumns);
    }
    if (update.history) {
        // With nothing open, there is nothing to save or invert. The buttons
        // that become available go first: a button greyed out with the focus
        // hands it on to the next in the Tab order, Redo after the last Undo.
        const std::pair<ImageButton*, bool> available[] = {{ImgUndo, update.history->first},
                                                           {ImgRedo, update.history->second},
                                                           {ImgSave, update.open},
                                                           {ImgRe, update.open}};
        for (const bool enabling : {true, false})
            for (const auto& [button, enabled] : available)
                if (enabled == enabling)
                    button->setEnabled(enabled);
    }
    if (update.colourSummary)
        status_->showColours(*update.colourSummary);
    // The picture's name, size and saved state follow.
    setWindowTitle(update.about.title);
    setWindowModified(update.unsaved);
    pictureDescription_ = update.about.description;
    if (!update.open) {
        describePicture();
        status_->showDocument(update.about.status);
        status_->showColours(QString());
        status_->showPointer(QString());
    } else {
        status_->showDocument(update.about.status);
        // The pointer's part describes the picture with the cursor's pixel
        // when that is the one it shows.
        if (!pointer_ || !Image1->hasFocus() || Image1->keyboardCursor() != *pointer_)
            describePicture();
        if (pointer_)
            showPointer(*pointer_, true);
    }
    if (update.paintNow)
        repaint();
}
ColourValue Form1::swatchColour(int index) const { return swatch(index)->colour(); }
void Form1::setSwatchColour(int index, ColourValue colour) { swatch(index)->setColour(colour); }
QImage Form1::swatchImage(int index) const { return swatch(index)->faceImage(); }
ColourValue Form1::holderColour() const { return Pico->colour(); }
void Form1::setHolderColour(ColourValue colour) { Pico->setColour(colour); }
QImage Form1::holderImage() const { return Pico->faceImage(); }

Similarity Form1::similarity() const { return {double(tolerance_->value()), keepShading_->isChecked()}; }

void Form1::showSimilarPreview(const SimilarColours* similar, const QString& text)
{
    Image1->setMarks(similar ? std::optional<SimilarColours>(*similar) : std::nullopt);
    status_->showProgress(text);
}

void Form1::setBusy(bool busy) { work_->setBusy(busy); }

QRect Form1::visibleArea() const
{
    const int bar = scrollBarExtent();
    const auto [across, down] = scrollBarsNeeded(surface_->size(), scroller_->size(), bar);
    return QRect(0, 0, scroller_->width() - (down ? bar : 0), scroller_->height() - (across ? bar : 0));
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

namespace {

// The one bitmap file a drag brings, if that is what it brings: a local
// regular file named as a bitmap or starting as one. Its name keeps the
// bytes the URL gives (FileNames.h); it is opened as the reader opens the
// user's files, without blocking, so that a FIFO under a bitmap's name
// cannot hold the window.
QString droppedBitmap(const QMimeData* data)
{
    if (!data || data->urls().size() != 1)
        return {};
    // Absolute at once: a relative name means nothing to this program.
    const QString path = localFileName(data->urls().first());
    if (path.isEmpty())
        return {};
    try {
        const BitmapSource file(bytesOfName(path).toStdString()); // refuses all but a regular file
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("bmp") || suffix == QLatin1String("dib"))
            return path;
        return hasBitmapSignature(file) ? path : QString();
    } catch (const BitmapError&) {
        return {};
    }
}

} // namespace

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedBitmap(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    // A drop during work is not taken, as no command is.
    const QString path = document_.working() ? QString() : droppedBitmap(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Once the drop is over: the question about unsaved changes would
    // otherwise hold up the program the file was dragged from.
    QMetaObject::invokeMethod(
        this, [this, path] { run([&] { openDropped(editor_, path); }); }, Qt::QueuedConnection);
}

void Form1::openAtStart(const QString& path)
{
    // Brought back instead: the user chose the recovered picture, and is
    // told that the named one is still to be opened.
    if (recoveredAtStart_) {
        status_->showProgress(messages::recoveredInsteadOf(path));
        return;
    }
    run([&] { openFile(editor_, path); });
}

bool Form1::sessionEnding(bool mayAsk)
{
    // The window stays until the session closes it (or the end is called
    // off); a close from then on asks nothing and keeps what is unsaved.
    if (mayAsk) {
        Platform::SaveChoice answer = Platform::SaveChoice::Cancel;
        run([&] { answer = askBeforeSessionEnds(editor_); });
        if (answer == Platform::SaveChoice::Cancel)
            return false;
    }
    ending_ = Ending::KeepingUnsaved;
    return true;
}

void Form1::commitData(QSessionManager& manager)
{
    if (!sessionEnding(manager.allowsInteraction()))
        manager.cancel();
    manager.release();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing waits for the work under way; then it closes as ever.
    if (document_.working()) {
        closeWaiting_ = true;
        event->ignore();
        return;
    }
    switch (ending_) {
    case Ending::Asking: {
        bool mayClose = false;
        run([&] { mayClose = mayCloseWindow(editor_); });
        if (!mayClose) {
            event->ignore();
            return;
        }
        break;
    }
    case Ending::KeepingUnsaved:
        run([&] { keepForNextStart(editor_); });
        break;
    }
    windowCleanUp(editor_);
    event->accept();
}

} // namespace vantrel
