#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantrel {

// This instance's private folder for the working copy and the scratch
// file: made on first use with owner-only access under the user's runtime
// folder (or the temporary folder), so that no other user can read or plant
// a file in it and two running instances never share one. Removed with its
// contents when this object goes, or by remove().
class WorkingDirectory {
public:
    WorkingDirectory();
    ~WorkingDirectory();

    // Full path of `name` inside the folder; makes the folder first if it
    // does not exist (any more). Throws UserError when it cannot be made.
    QString filePath(const QString& name);
    // Removes the folder and everything in it now.
    void remove();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace vantrel
