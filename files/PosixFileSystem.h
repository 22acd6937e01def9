// SPDX-License-Identifier: MIT
#pragma once
// The operating system's files behind the engine's FileSystem interface.

#include <string>
#include <vector>

#include "FileSystem.h"

namespace vostrel {

class PosixFileSystem : public FileSystem {
  public:
    PosixFileSystem() = default;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;
    ~PosixFileSystem() override;

    // Opens without waiting (a pipe with no writer would block) and refuses anything that is
    // not a regular file.
    int OpenRead(const std::string& path, int& handle) override;
    int Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
    // Finds the target once, one name of the path at a time: links are followed, in the
    // folders of the path as at the file's own name, unless they are another user's (not the
    // saver's, not root's) leading to something that is not theirs; and the folder and name
    // found are kept open for Replace, so that nothing swapped in meanwhile is followed.
    // Refuses a target that is not a regular file and one that is the program's standard
    // output or error. The temporary file has no name where the system allows it; it gets the
    // owner, group and permissions of the file it replaces when it can be given that owner and
    // group, and the saver's usual permissions (0666 less the umask) otherwise. Stale
    // temporary files of this program's own that the user left in the folder (a killed run)
    // are removed.
    int CreateTemp(const std::string& target, int& handle, std::string& tempPath) override;
    int Write(int handle, const void* buf, std::size_t n, std::size_t& written) override;
    int Sync(int handle) override;
    int Close(int handle) override;
    // A temporary file without a name is named only for the rename itself; a new file gets
    // its name at once, with no temporary name at all.
    int Replace(const std::string& tempPath, const std::string& target) override;
    int Remove(const std::string& path) override;

    // Whether target could be replaced by CreateTemp and Replace: 0 or the code CreateTemp
    // would give, found without creating anything.
    static int CheckTarget(const std::string& target);

    // The I/O error code of an errno value: the runtime's code where one fits, otherwise
    // kSystemError + err.
    static int CodeOf(int err);

    // Opens path for reading without waiting (opening a FIFO or a device could hold the program
    // for ever): 0 with fd set for a regular file, EISDIR for a folder, kSpecialFile for any
    // other kind of file, or the errno of the failure.
    static constexpr int kSpecialFile = -1;
    static int OpenRegular(const std::string& path, int& fd);

    // Whether name is one this program gives its temporary files.
    static bool IsTempName(const std::string& name);

  private:
    struct Temp {
        std::string key;    // tempPath
        int fd = -1;        // open until it is in place
        int dir = -1;       // the target's folder
        std::string name;   // the target's name in it
        std::string named;  // the temporary file's name in dir, while it has one
        bool fresh = false; // nothing stood at the target's name
        bool closed = false;
    };
    void Drop(std::vector<Temp>::iterator it);
    std::vector<Temp> temps_;
};

} // namespace vostrel
