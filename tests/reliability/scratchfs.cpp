// SPDX-License-Identifier: MIT
#include "scratchfs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace lexivo::reliability {

// Sets Error when the mount cannot be had, and Mounted() is only true while Error stays empty.
ScratchFilesystem::ScratchFilesystem(size_t bytes) : Bytes(bytes)
{
    // mkdtemp replaces the six X characters in place, so the pattern string becomes the folder's
    // path.
    std::string pattern = (std::filesystem::temp_directory_path() / "lexivo-mount-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        Error = "mkdtemp failed";
        return;
    }
    Path = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    // MS_NOSUID and MS_NODEV are given again in MakeReadOnly, so the remount keeps them.
    if (::mount("lexivo-test", Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        Error =
            std::string("mount -t tmpfs: ") + std::strerror(errno) + (::geteuid() != 0 ? " (the test needs root)" : "");
        ::rmdir(Path.c_str());
    }
}

ScratchFilesystem::~ScratchFilesystem()
{
    // MNT_DETACH unmounts even while files inside are still open, and rmdir then removes the empty
    // mount point.
    if (Mounted()) {
        ::umount2(Path.c_str(), MNT_DETACH);
        ::rmdir(Path.c_str());
    }
}

bool ScratchFilesystem::MakeReadOnly()
{
    // A remount with only the size keeps the filesystem as large as when it was mounted.
    const std::string options = "size=" + std::to_string(Bytes);
    return ::mount("lexivo-test", Path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   options.c_str()) == 0;
}

bool ScratchFilesystem::Fill()
{
    const int fd = ::open((Path + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::string block(4096, 'f');
    // Whole 4096-byte blocks go in until one fails, then single bytes take up the last partial
    // block.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // A last part smaller than a block, and then nothing.
    while (::write(fd, block.data(), 1) > 0) {
    }
    // Only ENOSPC from the final failed write counts as full. Any other error returns false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace lexivo::reliability
