// SPDX-License-Identifier: MIT
// A small filesystem of its own for one test, to make a disk full or a folder read-only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lexivo::reliability {

/// A tmpfs of a given size, mounted on a fresh folder for one test and unmounted after it. Needs
/// root (or the capability to mount); Error() tells why it could not be had, for the skip.
class ScratchFilesystem
{
public:
    explicit ScratchFilesystem(size_t bytes);
    ~ScratchFilesystem();
    ScratchFilesystem(const ScratchFilesystem &) = delete;
    ScratchFilesystem &operator=(const ScratchFilesystem &) = delete;

    bool Mounted() const { return Error.empty(); }
    std::string File(std::string_view name) const { return Path + "/" + std::string(name); }
    /// Remounts it read-only: writes then fail even for root.
    bool MakeReadOnly();
    /// Fills what is left of it with one file, "filler", so that the next block written fails.
    bool Fill();

    std::string Path;
    std::string Error;

private:
    size_t Bytes;
};

} // namespace lexivo::reliability
