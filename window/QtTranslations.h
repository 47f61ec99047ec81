#pragma once

#include <QString>

namespace vantrel {

// Loads Qt's own Arabic texts (qtbase_ar) into the running application, so
// that the dialogs and the Yes/No buttons read in Arabic; with them the
// application's text direction becomes right to left. The texts come
// without keyboard mnemonics (see withoutMnemonics), and the style draws
// the dialogs' buttons for right to left (see RightToLeftButtonStyle).
// Returns false when the translation is not installed.
bool installQtArabic();

// `text` without its mnemonic marks: "&Open" reads "Open", "&&" reads "&".
QString withoutMnemonics(const QString& text);

} // namespace vantrel
