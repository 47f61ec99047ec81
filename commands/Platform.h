#pragma once

#include "ColourValue.h"

#include <QImage>
#include <QString>

namespace vantrel {

// Filter of the open and save dialogs: a description of a lone double quote
// and bitmaps named in either case.
inline const QString kBitmapFilter = QStringLiteral("\" (*.bmp *.BMP)");

// What the commands need of the platform besides the window itself: the
// common dialogs, the message box, picture files and ending the program.
// The window supplies the Qt implementation; tests script the dialogs.
class Platform {
public:
    virtual ~Platform() = default;

    // Open dialog with one filter in Qt's "description (patterns)" form.
    // Returns the chosen file, or an empty name when the user cancels.
    virtual QString askOpenFileName(const QString& filter) = 0;
    // Save dialog; an empty name when the user cancels.
    virtual QString askSaveFileName(const QString& filter) = 0;
    // Colour dialog starting at `initial`; a cancel gives `initial` back.
    virtual ColourValue chooseColour(ColourValue initial) = 0;

    enum class Icon { None, Question };
    // Yes/No message box titled with the program's name; true for Yes.
    virtual bool askYesNo(const QString& text, Icon icon) = 0;
    // Tells the user that something failed.
    virtual void showError(const QString& text) = 0;

    // The picture in a file, in 24-bit colour (QImage::Format_BGR888).
    // Throws UserError naming the file when it cannot be read as a picture.
    virtual QImage loadPicture(const QString& path) = 0;
    // Writes a picture as a 24-bit bitmap (54-byte header, bottom-up rows),
    // replacing any file of that name only once the whole file is written.
    // Throws UserError naming the file on failure; an earlier file is kept.
    virtual void savePictureAsBitmap(const QImage& picture, const QString& path) = 0;

    // Ends the program at once: no window clean-up runs.
    virtual void endProgram() = 0;
};

} // namespace vantrel
