#pragma once

#include "BlockLayout.h"
#include "Document.h"
#include "Editor.h"
#include "EditorState.h"
#include "Platform.h"
#include "PointerCount.h"
#include "Recovery.h"
#include "Screen.h"
#include "ScreenObserver.h"
#include "WorkingFiles.h"

#include <QImage>
#include <QKeySequence>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QSpinBox;
class QSessionManager;
class QTimer;
class QScrollArea;
class QShortcut;

namespace vantrel {

class BackgroundWork;
class ImageButton;
class PictureView;
class StatusLine;
class Swatch;
class SwatchArea;
class WindowSurface;

// The program's one window: the picture, the image buttons and the grid of
// 384 swatches, laid out in twips (1440 to the inch) at the screen's DPI.
// It owns the editor's state and the picture being edited, runs a command
// for each of the user's mouse and key actions and a file dropped on it,
// and shows what the commands report, failures included.
class Form1 : public QWidget, public Screen {
    Q_OBJECT
public:
    // The working folder goes where `files` says; by default in the
    // session's runtime folder or the temporary folder.
    explicit Form1(Platform& platform, std::unique_ptr<WorkingFiles> files = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    const EditorState& state() const { return document_.state(); }
    const Document& document() const { return document_; }
    PictureView* image1() const { return Image1; }
    Swatch* swatch(int index) const { return Pic[std::size_t(index)]; }
    Swatch* holder() const { return Pico; }
    ImageButton* imgOpen() const { return ImgOpen; }
    ImageButton* imgSave() const { return ImgSave; }
    ImageButton* imgRe() const { return ImgRe; }
    ImageButton* imgEnd() const { return ImgEnd; }
    ImageButton* imgUndo() const { return ImgUndo; }
    ImageButton* imgRedo() const { return ImgRedo; }
    StatusLine* statusLine() const { return status_; }
    // The swatch grid's part of the window, which scrolls where the window
    // has no room for the whole grid.
    SwatchArea* swatchArea() const { return swatchArea_; }
    // The tolerance a pick of a colour takes, and the choice of keeping
    // the shading, beside the buttons.
    QSpinBox* toleranceControl() const { return tolerance_; }
    QCheckBox* keepShadingControl() const { return keepShading_; }
    // Where the document's long work runs while the window stays alive.
    BackgroundWork& work() const { return *work_; }
    // Where the controls below the picture stand: the design's place moved
    // down by this many pixels in a window taller than the design (up, in
    // one smaller than it).
    int blockOffset() const { return blockOffset_; }
    // The least size from which on every control stands at its design
    // place: the whole grid and the buttons with a margin, and the status
    // line.
    QSize designSize() const;
    // The part of the window's surface in view: all of it, unless the
    // window is smaller than its controls and the surface scrolls.
    QRect visibleArea() const;

    // Opens the file named on the command line, as Open does, unless the
    // recovery at start brought a picture back (which the user chose
    // instead).
    void openAtStart(const QString& path);

    // Offers back the picture of an instance that died with unsaved
    // changes; run once the window shows.
    void offerRecovery();

    // Closes the window without asking about unsaved changes (a
    // termination signal): they are kept, with the working folder, for the
    // next start to offer back. A dialog open meanwhile is cancelled.
    void closeWithoutAsking();

    // The desktop session is ending (Qt's commitData). With `mayAsk`,
    // unsaved changes are asked about as closing asks, and false means the
    // user cancelled the end. Otherwise a close from then on asks nothing
    // and keeps what is unsaved for the next start.
    bool sessionEnding(bool mayAsk);

    // Screen
    void showUpdate(const ScreenUpdate& update) override;
    ColourValue swatchColour(int index) const override;
    void setSwatchColour(int index, ColourValue colour) override;
    QImage swatchImage(int index) const override;
    ColourValue holderColour() const override;
    void setHolderColour(ColourValue colour) override;
    QImage holderImage() const override;
    void setBusy(bool busy) override;
    Similarity similarity() const override;
    void showSimilarPreview(const SimilarColours* similar, const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commitData(QSessionManager& manager);
    QRect twips(int left, int top, int width, int height) const;
    void buildControls();
    void buildSimilarityControls();
    void addShortcuts();
    // Each image button's tooltip: what it does, and its keys.
    void describeButtons();
    void setTabOrder();
    // An arrow key, Home or End on swatch `from`.
    void moveSwatchFocus(int from, int key);
    // The least size, that of the controls, and the first size and place.
    void fitToControls();
    // A picture of the window's art, at the screen's scale.
    QPixmap art(const QString& name) const;
    ImageButton* imageButton(const QString& name, const QString& picture, QRect normal, QRect pressed,
                             bool greyable = false);
    // Lays the window out for its size: the status line along the bottom
    // edge, the block of controls anchored to the bottom-left corner (with
    // as much of the grid as fits, BlockLayout.h), and the picture area in
    // all the room above the block.
    void layOut();
    int scrollBarExtent() const;
    // The picture area's description for screen readers: what it shows,
    // and the pixel under the keyboard's cursor when there is one.
    void describePicture(const QString& cursor = QString());
    void showPointer(QPoint pixel, bool onPicture);
    // Runs one command; a failure it reports is shown to the user.
    template <typename Command>
    void run(Command command);

    Platform& platform_;
    std::unique_ptr<WorkingFiles> files_;
    Document document_{*files_};
    // The folders the file dialogs remember, in the desktop's settings.
    RecentFolders places_{RecentFolders::settingsFileFromEnvironment()};
    Editor editor_{document_, platform_, *this, *files_, places_};
    // The window and the recovery record follow the document.
    ScreenObserver screenObserver_{*this, platform_};
    RecoveryRecord recoveryRecord_{*files_};
    QScrollArea* scroller_ = nullptr;
    WindowSurface* surface_ = nullptr;
    // Where the controls lie in the design, with a margin: the design size,
    // less the status line.
    QRect controlsExtent_;
    BlockDesign blockDesign_;
    // The controls of the block below the picture, each at its place in
    // the design.
    std::vector<std::pair<QWidget*, QPoint>> block_;
    int blockOffset_ = 0;
    // The picture pixel under the pointer, if it is over the picture.
    std::optional<QPoint> pointer_;
    // What the picture area shows, as the last update told it.
    QString pictureDescription_;
    // The pixel count of a colour past the table, counted once the
    // pointer rests on it, until the picture changes.
    QTimer* countTimer_ = nullptr;
    std::optional<std::pair<ColourValue, std::int64_t>> counted_;
    // The same count after an edit, made in the edit's own run.
    PointerCount pointerCount_;
    // How a close goes: asking about unsaved changes, or (the program is
    // ending from outside) keeping them for the next start.
    enum class Ending { Asking, KeepingUnsaved };
    Ending ending_ = Ending::Asking;
    // Closing now at another program's request: no message holds it up.
    bool endingFromOutside_ = false;
    bool recoveredAtStart_ = false;
    // Commands under way (a dialog of one may be open), and a close asked
    // for meanwhile, which waits for them to end.
    int commandsRunning_ = 0;
    bool closeWaiting_ = false;
    BackgroundWork* work_ = nullptr;

    // The commands the keyboard reaches, by their shortcut.
    struct Shortcut {
        QKeySequence keys;
        std::function<void()> command;
        bool repeats; // acts again while the key is held
        ImageButton* button = nullptr; // the button whose command it runs
    };
    std::vector<Shortcut> shortcuts_;

    PictureView* Image1 = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRe = nullptr;
    ImageButton* ImgOpen = nullptr;
    ImageButton* ImgSave = nullptr;
    ImageButton* ImgRe = nullptr;
    ImageButton* ImgEnd = nullptr;
    ImageButton* ImgUndo = nullptr;
    ImageButton* ImgRedo = nullptr;
    Swatch* Pico = nullptr;
    SwatchArea* swatchArea_ = nullptr;
    QSpinBox* tolerance_ = nullptr;
    QCheckBox* keepShading_ = nullptr;
    std::array<Swatch*, kSwatchCount> Pic{};
    // The image buttons by the names of their pictures.
    std::vector<std::pair<ImageButton*, QString>> buttonPictures_;
    StatusLine* status_ = nullptr;
};

} // namespace vantrel
