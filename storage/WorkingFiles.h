#pragma once

#include "WorkingFolder.h"

#include <QString>

#include <optional>
#include <string>

namespace vantrel {

// The files of this instance's private working folder, as the rooms above use
// them: failures come as UserError with the user's message.
class WorkingFiles {
public:
    // The working copy, the next one while an Open makes it, and the
    // bitmap of one swatch's face while a replacement runs.
    static inline const std::string kWorkingCopy = "Q.rgn";
    static inline const std::string kIncoming = "Q.rgn.new";
    static inline const std::string kScratch = "Time.rgn";
    // The open picture's transparency beside the working copy (only a
    // picture with some pixel not fully opaque has one), and the next one
    // while an Open makes it.
    static inline const std::string kAlphaPlane = "Q.alpha";
    static inline const std::string kIncomingAlpha = "Q.alpha.new";

    // The folder goes into `base`.
    explicit WorkingFiles(const std::string& base);
    // The base folder chosen from the session's runtime folder and the
    // temporary folder; when neither is safe, every use of the folder says
    // where and why.
    WorkingFiles(const std::string& runtimeDir, const std::string& tempDir);
    // From $XDG_RUNTIME_DIR and $TMPDIR (else /tmp).
    static std::string runtimeDirFromEnvironment();
    static std::string tempDirFromEnvironment();

    // Checks the folder, making it on first use: true when another program
    // had replaced or removed it and a fresh one now stands in.
    bool ensure();
    FileDescriptor createFile(const std::string& name);
    // The same for a file that holds the user's picture `source` (its
    // working copy, its transparency): a file that cannot be made is told
    // about that picture, not about the program's private file.
    FileDescriptor createFileFor(const std::string& name, const QString& source);
    // An existing file of the folder, for reading and writing.
    FileDescriptor openFile(const std::string& name);
    // Takes over a folder a dead instance left (see WorkingFolder::adopt).
    void adopt(const WorkingFolder::Abandoned& folder);
    void renameFile(const std::string& from, const std::string& to);
    // Writes a file whole in place of the one there (see
    // WorkingFolder::replaceFile).
    void replaceFile(const std::string& name, const std::function<bool(int fd)>& write);
    // Removes a file; failures are ignored, as nothing can be done.
    void removeFile(const std::string& name) noexcept;
    bool isSameFile(const std::string& name, int fd);
    void writeRecord(const std::string& sourceName, bool unsaved);
    QString pathOf(const std::string& name) const;
    QString folderPath() const;
    // Removes the folder and everything in it.
    void remove() noexcept;
    // From now on the folder outlives this object, as a crash would leave
    // it (see WorkingFolder::leave), for the next start to offer back.
    void keepAtEnd() { keptAtEnd_ = true; }
    bool keptAtEnd() const { return keptAtEnd_; }
    ~WorkingFiles();
    WorkingFiles(const WorkingFiles&) = delete;
    WorkingFiles& operator=(const WorkingFiles&) = delete;

    WorkingFolder& folder();

private:
    std::optional<WorkingFolder> folder_;
    std::optional<WorkingFolderError> refusal_;
    bool keptAtEnd_ = false;
};

} // namespace vantrel
