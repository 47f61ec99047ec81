/*
 * Lets the first locale variable that is not empty decide the language alone.
 */
#include "Locale.h"

#include <cstdlib>
#include <cstring>

namespace vantrel {

messages::Language languageOfEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        // strchr also finds the terminator, so a bare "ar" passes, while "arn" does not.
        const bool arabic = std::strncmp(value, "ar", 2) == 0 && std::strchr("_.@", value[2]) != nullptr;
        return arabic ? messages::Language::Arabic : messages::Language::English;
    }
    return messages::Language::English;
}

} // namespace vantrel
