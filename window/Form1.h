#pragma once

#include "Editor.h"
#include "EditorState.h"
#include "Platform.h"
#include "Screen.h"
#include "WorkingDirectory.h"

#include <QImage>
#include <QWidget>

#include <array>

class QPushButton;

namespace vantrel {

class ImageButton;
class PictureView;
class Swatch;

// The program's one window: the picture, the image buttons and the grid of
// 384 swatches, laid out in twips (1440 to the inch) at the screen's DPI.
// It owns the editor's state, turns mouse actions into commands and shows
// what the commands report; it never touches file bytes itself.
class Form1 : public QWidget, public Screen {
    Q_OBJECT
public:
    explicit Form1(Platform& platform, QWidget* parent = nullptr);
    ~Form1() override;

    const EditorState& state() const { return state_; }
    PictureView* image1() const { return Image1; }
    Swatch* swatch(int index) const { return Pic[std::size_t(index)]; }
    Swatch* holder() const { return Pico; }
    ImageButton* imgOpen() const { return ImgOpen; }
    ImageButton* imgSave() const { return ImgSave; }
    ImageButton* imgRe() const { return ImgRe; }
    ImageButton* imgEnd() const { return ImgEnd; }

    // Screen
    void showPicture(const QImage& picture) override;
    const QImage& picture() const override;
    void repaintNow() override;
    void setSwatchVisible(int index, bool visible) override;
    ColourValue swatchColour(int index) const override;
    void setSwatchColour(int index, ColourValue colour) override;
    QImage swatchImage(int index) const override;
    ColourValue holderColour() const override;
    void setHolderColour(ColourValue colour) override;
    void setBusy(bool busy) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QRect twips(int left, int top, int width, int height) const;
    void buildControls();
    ImageButton* imageButton(const QString& name, const QString& picture, QRect normal, QRect pressed);
    // Runs one command; a failure it reports is shown to the user.
    template <typename Command>
    void run(Command command);

    Platform& platform_;
    EditorState state_;
    WorkingDirectory workDir_;
    Editor editor_{state_, platform_, *this, workDir_};
    QImage background_;

    PictureView* Image1 = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRe = nullptr;
    ImageButton* ImgOpen = nullptr;
    ImageButton* ImgSave = nullptr;
    ImageButton* ImgRe = nullptr;
    ImageButton* ImgEnd = nullptr;
    Swatch* Pico = nullptr;
    std::array<Swatch*, kSwatchCount> Pic{};
};

} // namespace vantrel
