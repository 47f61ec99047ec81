#pragma once

#include <QList>

class QWidget;

namespace vantrel {

// How the window's controls show to assistive technology (screen readers
// over AT-SPI): the image buttons and the swatches as push buttons with a
// Press action, the picture area as a picture with its name and what it
// shows, the status line as a status bar, the window as a window; in a
// container listed with listAccessibleChildren, only the controls it
// lists and shows are in the tree (so not the hidden command buttons, the
// holder or a swatch without a colour). Installed once for the program;
// harmless to call again.
void installAccessibleControls();

// The children a screen reader finds in `container`, in their order: of
// `children`, those shown at the time.
void listAccessibleChildren(QWidget* container, const QList<QWidget*>& children);

// `control`, a listed child, was just shown or hidden: screen readers hear
// that it came into the tree or left it.
void tellShownOrHidden(QWidget* control);

} // namespace vantrel
