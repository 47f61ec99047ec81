#include "ImageReaderWarnings.h"

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <mutex>

namespace vantrel {

namespace {

thread_local ImageReaderWarnings* catching = nullptr;
QtMessageHandler previous = nullptr;
// The logging categories of Qt's image readers start so.
constexpr char kImageReaders[] = "qt.gui.imageio";

} // namespace

// Installed once, in front of whatever handler the program had.
struct ImageReaderWarningsHandler {
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        ImageReaderWarnings* into = catching;
        if (!into || !context.category || std::strncmp(context.category, kImageReaders, sizeof kImageReaders - 1) != 0) {
            previous(type, context, message);
            return;
        }
        // libjpeg's words for data that stops before the picture does.
        if (message.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
            into->dataEndedEarly_ = true;
    }
};

ImageReaderWarnings::ImageReaderWarnings() : outer_(catching)
{
    static std::once_flag installed;
    // `previous` is set before the handler that reads it is in place.
    std::call_once(installed, [] {
        previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(previous);
        qInstallMessageHandler(&ImageReaderWarningsHandler::handle);
    });
    catching = this;
}

ImageReaderWarnings::~ImageReaderWarnings() { catching = outer_; }

} // namespace vantrel
