#pragma once

namespace vantrel {

// Loads Qt's own Arabic texts (qtbase_ar) into the running application, so
// that the dialogs and the Yes/No buttons read in Arabic; with them the
// application's text direction becomes right to left. Returns false when
// the translation is not installed.
bool installQtArabic();

} // namespace vantrel
