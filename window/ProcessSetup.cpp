#include "ProcessSetup.h"

#include "DescriptorLimit.h"
#include "Locale.h"
#include "Messages.h"

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace vantrel {

namespace {

// What the window needs open at once: 23 at the most, measured over an
// Open, an Invert, the save dialog and a Save on an X display; the rest is
// room for what a desktop adds (input methods, accessibility, themes,
// fonts) and for the threads of a pass.
constexpr std::int64_t kWindowDescriptors = 64;

std::int64_t descriptorLimit = 0;

} // namespace

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
    descriptorLimit = raiseDescriptorLimit();
}

bool descriptorsSuffice()
{
    if (descriptorLimit >= kWindowDescriptors)
        return true;
    // No window will open: the one text goes out in the locale's language.
    messages::setLanguage(languageOfEnvironment());
    const QByteArray text =
        (messages::tooFewDescriptors(QStringLiteral("vantrel"), descriptorLimit, kWindowDescriptors) + '\n').toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    return false;
}

} // namespace vantrel
