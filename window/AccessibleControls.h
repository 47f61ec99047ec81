#pragma once

class QWidget;

namespace vantrel {

// How the window's controls show to assistive technology (screen readers
// over AT-SPI): the image buttons and the swatches as push buttons with a
// Press action, the picture area as a picture with its name and what it
// shows, the status line as a status bar, the window as a window; on the
// window's surface only the controls it lists and shows are in the tree
// (not the hidden command buttons, the holder or a swatch without a
// colour). Installed once for the program; harmless to call again.
void installAccessibleControls();

// `control`, a control of the surface, was just shown or hidden: screen
// readers hear that it came into the tree or left it.
void tellShownOrHidden(QWidget* control);

} // namespace vantrel
