#pragma once

#include "ColourValue.h"

#include <QString>
#include <QStringList>

namespace vantrel {

// The dialogs and the message box the commands ask the user through, and
// the end of the program. The window supplies Qt's; tests script them.
class Platform {
public:
    virtual ~Platform() = default;

    // Open dialog starting in `folder`, listing the folders of `recent` as
    // its history; an empty name when the user cancels.
    virtual QString askOpenFileName(const QString& filter, const QString& folder, const QStringList& recent) = 0;
    // Save dialog proposing `proposed` (a full path), listing `recent` as
    // the open dialog does; empty on a cancel.
    virtual QString askSaveFileName(const QString& filter, const QString& proposed, const QStringList& recent) = 0;
    // Colour dialog starting at `initial`; a cancel gives `initial` back.
    virtual ColourValue chooseColour(ColourValue initial) = 0;

    enum class Icon { None, Question };
    // Yes/No message box titled with the program's name; true for Yes.
    // Return answers `byReturn` (Yes unless told), Escape No.
    enum class ByReturn { Yes, No };
    virtual bool askYesNo(const QString& text, Icon icon, ByReturn byReturn = ByReturn::Yes) = 0;
    // Save, Discard or Cancel, for changes about to be lost. Return saves,
    // Escape cancels.
    enum class SaveChoice { Save, Discard, Cancel };
    virtual SaveChoice askSaveChanges(const QString& text) = 0;
    // Tells the user that something failed.
    virtual void showError(const QString& text) = 0;

    // Ends the program at once: no window clean-up runs.
    virtual void endProgram() = 0;
};

} // namespace vantrel
