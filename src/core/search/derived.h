// SPDX-License-Identifier: MIT
// Derived data: search indexes built from a dictionary's files and kept outside them.
//
// A derived file is never trusted. It lives in the user's cache folder ($LEXIVO_CACHE_DIR, else
// $XDG_CACHE_HOME/lexivo, else ~/.cache/lexivo), under a name made from the dictionary's index
// path and the kind of data, so a read-only program folder still gets its indexes. Each derived
// file records the stamp of the files it was built from (device, inode, size, modification time
// and change time of the index, title and content files, and the builder's own version: the
// change time is set by the system on every write and cannot be put back, so a file rewritten in
// place with its size and modification time restored still counts as changed); a stamp that differs
// from the files as they are now, or a file that cannot be read whole, means: build it again.
// Without the derived file the headword search modes work as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexivo {

struct DictionaryPaths;
class TraditionalFolder;

/// The identity of a dictionary's three files at one moment, with the version of the builder
/// that made data from them. Compared whole: any change means the derived data is stale.
struct SourceStamp
{
    struct File
    {
        uint64_t Device = 0;
        uint64_t Inode = 0;
        int64_t Size = -1; // -1: missing
        int64_t ModifiedNs = 0;
        int64_t ChangedNs = 0; // st_ctim
        bool operator==(const File &) const = default;
    };
    File Index, Title, Content;
    uint32_t BuilderVersion = 0;
    bool operator==(const SourceStamp &) const = default;

    /// The stamp of the files as they are now.
    static SourceStamp Of(const DictionaryPaths &paths, uint32_t builderVersion);
    /// Fixed-size text form, written at the head of a derived file.
    std::string Serialise() const;
    static std::optional<SourceStamp> Parse(std::string_view text);
};

/// The folder derived files go to (created on demand by whoever writes); ends in '/'.
std::string DerivedFolder();

/// Whether derived files may be written to a cache folder.
enum class DerivedFolderState
{
    Usable,
    NotMade,  // missing and cannot be made (or no folder)
    NotOwned, // owned by another user: never used, whatever its permissions
};
/// Makes the cache folder when it is missing (mode 0700; missing parents as usual) and tells
/// whether derived files may be written there. Derived data that cannot be written stays in
/// memory for the process. Files are written there only through new files renamed into place
/// (LinkPolicy::Replace), never through a name found in the folder.
DerivedFolderState PrepareDerivedFolder(const std::string &folder);

/// Removes what builds that did not end left in a cache folder: a temporary index file
/// "<name>.tmp<pid>" (and its SQLite journal) or a hidden replacement ".<name>.tmp<pid>.XXXXXX"
/// of a process that is gone, and a hidden temporary file ".<name>.XXXXXX" (naming no process) of
/// a replaced file that is over an hour old. An index being built by
/// another process is never touched.
void SweepDerivedFolder(const std::string &folder);
/// The same for DerivedFolder(), once per process: called before a process's first build.
void SweepDerivedFolderOnce();

/// The path of one kind of derived data ("pinyin", "fulltext", …) for the dictionary whose index
/// file is indexPath: DerivedFolder() + kind + "-" + a hash of the absolute index path + suffix.
std::string DerivedPath(const std::string &indexPath, std::string_view kind, std::string_view suffix);

/// The process's traditional folder (language/fold.h), what its tables change kept in the cache
/// folder ("t2s-tables") when that folder can be used; nullptr when OpenCC cannot be loaded.
TraditionalFolder *SharedTraditionalFolder();

} // namespace lexivo
