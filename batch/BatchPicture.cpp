#include "BatchPicture.h"

#include "ColourMapping.h"
#include "CoreBridge.h"
#include "BatchOptions.h"
#include "FileNames.h"
#include "Inversion.h"
#include "Messages.h"
#include "UserError.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vantrel {

BatchPicture::BatchPicture()
    : files_(WorkingFiles::runtimeDirFromEnvironment(), WorkingFiles::tempDirFromEnvironment()), document_(files_)
{
}

BatchPicture::~BatchPicture()
{
    close();
    files_.remove();
}

void BatchPicture::open(const QString& source)
{
    close();
    document_.open(source);
}

namespace {

// The working folder's file that holds what came on standard input.
const std::string kStandardInput = "stdin";

void copyStandardInput(int to, const QString& shownAs)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw UserError(messages::batch::cannotRead(shownAs, QString::fromLocal8Bit(std::strerror(errno))));
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(to, buffer.data() + put, std::size_t(got - put));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0)
                throw UserError(messages::batch::cannotKeepStandardInput(QString::fromLocal8Bit(std::strerror(errno))));
            put += wrote;
        }
    }
}

} // namespace

void BatchPicture::openStandardInput(const QString& shownAs)
{
    close();
    files_.ensure();
    struct Kept {
        WorkingFiles& files;
        ~Kept() { files.removeFile(kStandardInput); }
    } kept{files_};
    {
        FileDescriptor fd = files_.createFile(kStandardInput);
        copyStandardInput(fd.get(), shownAs);
    }
    const QString path = files_.pathOf(kStandardInput);
    try {
        document_.open(path);
    } catch (const UserError& error) {
        QString message = error.message();
        message.replace(shownName(path), shownAs);
        throw UserError(message);
    }
}

std::int64_t BatchPicture::bytes() const { return document_.geometry().requiredFileSize(); }

std::int64_t BatchPicture::apply(const ColourMap& map)
{
    document_.apply(std::make_unique<ColourMapping>(map));
    // Each picture's history starts empty: an edit kept is this one, and
    // one that changed no pixel is not kept.
    const History& history = document_.history();
    return history.canUndo() ? static_cast<const ColourMapping&>(history.stepToUndo()).rewritten() : 0;
}

void BatchPicture::invert() { document_.apply(std::make_unique<Inversion>()); }

void BatchPicture::takeCensus(ColourCensus& census)
{
    const WorkingCopy& copy = document_.copy();
    runGuarded(copy, [&] { census.count(copy.file(), copy.geometry()); });
}

std::int64_t BatchPicture::distinctColours() const { return document_.state().Present.distinct(); }

void BatchPicture::save(const QString& target, std::vector<PendingSync>& leftToSync)
{
    SaveRules rules = kSaveRules;
    rules.durability = SaveRules::Durability::LeftToCaller;
    document_.saveTo(target, BitmapFileWriter(), rules, &leftToSync);
}

void BatchPicture::writeToStandardOutput()
{
    document_.writeToStream(STDOUT_FILENO, QStringLiteral("-"), BitmapFileWriter());
}

void BatchPicture::close() noexcept
{
    document_.close();
    files_.removeFile(WorkingFiles::kWorkingCopy);
}

} // namespace vantrel
