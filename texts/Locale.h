#pragma once

#include "Messages.h"

namespace vantrel {

// The language of the messages by the locale's variables, the first one
// set of LC_ALL, LC_MESSAGES and LANG, as the C library reads them: Arabic
// for an Arabic locale ("ar", "ar_EG.UTF-8", ...), English otherwise.
messages::Language languageOfEnvironment();

} // namespace vantrel
