#pragma once

#include "Geometry.h"
#include "History.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

class Document;
class WorkingFiles;

// A history read back from a working folder: its steps oldest first, how
// many are done, and after how many the saved state is, if any.
struct RecoveredHistory {
    std::vector<History::Kept> steps;
    std::size_t done = 0;
    std::optional<std::size_t> clean;
};

// The open picture's history kept in the working folder beside its working
// copy, so that a picture recovered after a crash comes back with its undo
// and redo: one file for each step, written once when the step enters the
// history (a huge step is written once, not at every edit), and a small
// index (the steps by number with their files' lengths, how many are done,
// the saved state, the picture's geometry) rewritten after each change.
// Files of steps the history drops go with them.
//
// The index goes before the rows change and comes back only once the
// history it tells is the one of the rows, so that a crash at any moment
// leaves either a true history or none.
class StoredHistory {
public:
    explicit StoredHistory(WorkingFiles& files) : files_(files) {}

    // The rows (or the whole working copy) are about to change.
    void rowsChanging() noexcept;
    // The working folder was replaced: none of the step files are there.
    void folderReplaced();
    // A picture was opened: a recovered one's steps are in its folder
    // already.
    void opened(const Document& document);
    // Writes the files of steps not yet stored, removes those of steps
    // gone, and writes the index. On failure the index is gone (and the
    // exception goes on).
    void keepUp(const Document& document);

    // The history stored in the files' folder for a working copy of
    // geometry `g`; empty when there is none, or when anything of it is
    // missing, damaged or does not match.
    static RecoveredHistory read(WorkingFiles& files, const Geometry& g) noexcept;

    // The names of the index and of one step's file.
    static const std::string kIndex;
    static std::string stepName(std::uint64_t serial);

private:
    void writeStep(const Edit& edit, std::uint64_t serial);
    void writeIndex(const Document& document);

    WorkingFiles& files_;
    // The steps whose files are in the folder: number -> the file's length.
    std::map<std::uint64_t, std::int64_t> stored_;
    // The folder they are in, as it was last opened in or made afresh.
    QString folder_;
};

} // namespace vantrel
