// SPDX-License-Identifier: MIT
#pragma once
// The operating system's files behind the engine's FileSystem interface.

#include <string>
#include <vector>

#include "FileSystem.h"

namespace vostrel {

class PosixFileSystem : public FileSystem {
  public:
    // Opens without waiting (a pipe with no writer would block) and refuses anything that is
    // not a regular file.
    int OpenRead(const std::string& path, int& handle) override;
    int Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
    // Refuses a target that exists and is not a regular file once links are followed, and one
    // that is the program's standard output or error. The temporary file has no name where the
    // system allows it; it gets the owner, group and mode of the file it replaces.
    int CreateTemp(const std::string& target, int& handle, std::string& tempPath) override;
    int Write(int handle, const void* buf, std::size_t n, std::size_t& written) override;
    int Sync(int handle) override;
    // A temporary file without a name gets its name here, just before it replaces the target.
    int Close(int handle) override;
    int Replace(const std::string& tempPath, const std::string& target) override;
    int Remove(const std::string& path) override;

    // Whether target could be replaced by CreateTemp and Replace: 0 or the code CreateTemp
    // would give, found without creating anything.
    static int CheckTarget(const std::string& target);

    // The I/O error code of an errno value.
    static int CodeOf(int err);

    // Opens path for reading without waiting (opening a FIFO or a device could hold the program
    // for ever): 0 with fd set for a regular file, EISDIR for a folder, kSpecialFile for any
    // other kind of file, or the errno of the failure.
    static constexpr int kSpecialFile = -1;
    static int OpenRegular(const std::string& path, int& fd);

  private:
    struct Temp {
        int fd = -1;
        std::string name; // the name it gets when it is closed
    };
    std::vector<Temp> temps_;
};

} // namespace vostrel
