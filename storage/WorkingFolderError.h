#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace vantrel {

// A working folder that cannot be chosen, made, kept or used, with the
// reason, the path concerned and, where the system gave one, its error
// number. Thrown by WorkingFolder; the texts turn it into the user's
// message.
class WorkingFolderError : public std::runtime_error {
public:
    enum class Reason {
        NoSafeBase,   // neither the runtime folder nor the temporary folder may hold working folders;
                      // path is the temporary folder, baseFault() says what is wrong with it
        CannotMake,   // no private folder could be made, opened or locked in the base folder (path)
        Replaced,     // the folder was replaced or removed behind the program's back while a file in it
                      // was needed; a fresh, empty folder now stands in for it
        CannotCreate, // a new file could not be made in the folder (EEXIST: something has the name)
        CannotOpen,   // a file of the folder is missing, a symbolic link or not a regular file
        CannotRename, // a file of the folder could not be renamed
        CannotRemove, // a file of the folder, or the folder itself, could not be removed
        CannotRecord, // the recovery record could not be written
        Gone,         // a folder left by an instance that died is no longer there as it was found
        InUse,        // a folder left by an instance that died is now held by another running instance
        CannotWrite,  // a file of the folder could not be written whole in place of the one there
    };

    // For NoSafeBase: what is wrong with the temporary folder.
    enum class BaseFault {
        None,
        Missing,      // not there, or not given
        NotAFolder,   // there, but not a folder
        NotOwned,     // owned by another user (and, if sticky, not by the system either)
        OpenToOthers, // writable by other users without the sticky bit
    };

    WorkingFolderError(Reason reason, std::string path, const std::string& detail, int osError = 0,
                       BaseFault baseFault = BaseFault::None)
        : std::runtime_error(describe(path, detail, osError)), reason_(reason), path_(std::move(path)),
          osError_(osError), baseFault_(baseFault)
    {
    }

    Reason reason() const { return reason_; }
    const std::string& path() const { return path_; }
    // The errno behind the failure, or 0.
    int osError() const { return osError_; }
    BaseFault baseFault() const { return baseFault_; }

private:
    static std::string describe(const std::string& path, const std::string& detail, int osError)
    {
        return path + ": " + detail + (osError != 0 ? std::string(" (") + std::strerror(osError) + ")" : "");
    }

    Reason reason_;
    std::string path_;
    int osError_;
    BaseFault baseFault_;
};

} // namespace vantrel
