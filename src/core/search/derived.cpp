// SPDX-License-Identifier: MIT
#include "search/derived.h"

#include "language/fold.h"
#include "store/taggedtext.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

namespace {

// Gathers the stat fields the stamp compares. A path that cannot be stat'ed gives the default File
// (Size -1, every other field 0), so a missing file is still a definite value and differs from any
// file that exists.
SourceStamp::File StampOf(const std::string &path)
{
    SourceStamp::File file;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        return file;
    }
    file.Device = static_cast<uint64_t>(st.st_dev);
    file.Inode = static_cast<uint64_t>(st.st_ino);
    file.Size = static_cast<int64_t>(st.st_size);
    // Nanoseconds since the epoch: seconds times 10^9 plus the nanosecond part. For example,
    // tv_sec 1 and tv_nsec 500000000 give 1500000000. ChangedNs below is built the same way from
    // st_ctim.
    file.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    file.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return file;
}

// 64-bit FNV-1a: a stable short name for a path, not a security measure.
uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

constexpr std::string_view kStampTag = "LEXIVO-STAMP-2 ";

} // namespace

// Each of the three files is stamped on its own, so one missing file sets only its own Size to -1.
// The whole stamp is then compared with operator==.
SourceStamp SourceStamp::Of(const DictionaryPaths &paths, uint32_t builderVersion)
{
    SourceStamp stamp;
    stamp.Index = StampOf(paths.IndexPath);
    stamp.Title = StampOf(paths.TitlePath);
    stamp.Content = StampOf(paths.ContentPath);
    stamp.BuilderVersion = builderVersion;
    return stamp;
}

std::string SourceStamp::Serialise() const
{
    // Each number in lower-case hexadecimal, all its digits, then a blank (a newline after the
    // version): every process opening a derived file makes this line, so no formatting calls.
    std::string text(kStampTag);
    // Writes exactly `digits` hex digits, highest nibble first, so each field has a fixed width
    // whatever its value: 0x1f with 4 digits gives "001f". A Size of -1, cast to uint64_t, becomes
    // sixteen 'f's, which Parse casts back to -1.
    const auto append = [&text](uint64_t value, int digits, char after) {
        constexpr char kDigits[] = "0123456789abcdef";
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            text += kDigits[value >> shift & 0xF];
        }
        text += after;
    };
    // The order (Index, Title, Content, then five fields each) must match Parse exactly. The whole
    // line is 15 tag characters + 3 × 5 × 17 + 9 = 279 characters.
    for (const File *file : {&Index, &Title, &Content}) {
        append(file->Device, 16, ' ');
        append(file->Inode, 16, ' ');
        append(static_cast<uint64_t>(file->Size), 16, ' ');
        append(static_cast<uint64_t>(file->ModifiedNs), 16, ' ');
        append(static_cast<uint64_t>(file->ChangedNs), 16, ' ');
    }
    append(BuilderVersion, 8, '\n');
    return text;
}

// Accepts only the fixed-width form Serialise makes. A wrong tag, a short text or any other
// character gives nullopt, so a derived file with a damaged head counts as stale. Text after the
// version's separator is not looked at.
std::optional<SourceStamp> SourceStamp::Parse(std::string_view text)
{
    if (!text.starts_with(kStampTag)) {
        return std::nullopt;
    }
    text.remove_prefix(kStampTag.size());
    // Reads `width` lower-case hex digits and the one separator after them, then moves past all of
    // them. It needs width + 1 characters; upper-case digits are refused.
    auto next = [&text](size_t width, uint64_t &value) {
        if (text.size() < width + 1) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            const char c = text[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) {
                return false;
            }
            // Each digit shifts the value up one nibble: "1f" gives 0x1, then 0x1f = 31.
            value = value << 4 | static_cast<uint64_t>(digit);
        }
        const char separator = text[width];
        text.remove_prefix(width + 1);
        return separator == ' ' || separator == '\n';
    };
    SourceStamp stamp;
    for (File *file : {&stamp.Index, &stamp.Title, &stamp.Content}) {
        uint64_t size = 0, modified = 0, changed = 0;
        if (!next(16, file->Device) || !next(16, file->Inode) || !next(16, size) || !next(16, modified) ||
            !next(16, changed)) {
            return std::nullopt;
        }
        // The signed fields are read as unsigned and cast back, which turns sixteen 'f's into -1
        // again.
        file->Size = static_cast<int64_t>(size);
        file->ModifiedNs = static_cast<int64_t>(modified);
        file->ChangedNs = static_cast<int64_t>(changed);
    }
    uint64_t version = 0;
    if (!next(8, version)) {
        return std::nullopt;
    }
    // Serialise writes the version with 8 hex digits, so its value fits in uint32_t.
    stamp.BuilderVersion = static_cast<uint32_t>(version);
    return stamp;
}

// Uses the first of these that applies: LEXIVO_CACHE_DIR if it is non-empty (even if relative),
// XDG_CACHE_HOME only if absolute, HOME only if absolute, else the system temporary folder. With
// only HOME=/home/u set, the result is "/home/u/.cache/lexivo/".
std::string DerivedFolder()
{
    std::string folder;
    if (const char *own = std::getenv("LEXIVO_CACHE_DIR"); own != nullptr && *own != '\0') {
        folder = own;
    } else if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
        folder = std::string(cache) + "/lexivo";
    } else if (const char *home = std::getenv("HOME"); home != nullptr && *home == '/') {
        folder = std::string(home) + "/.cache/lexivo";
    } else {
        folder = (std::filesystem::temp_directory_path() / "lexivo-cache").string();
    }
    // Every branch leaves folder non-empty, so back() is valid. The trailing '/' lets callers
    // append a file name directly.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

namespace {

/// The process id of a name "<name>.tmp<pid>" or "<name>.tmp<pid>-journal"; 0 for any other name.
pid_t TemporaryOwner(std::string_view name)
{
    // "-journal" is 8 characters: "x.idx.tmp1234-journal" becomes "x.idx.tmp1234", giving pid
    // 1234.
    if (name.ends_with("-journal")) {
        name.remove_suffix(8);
    }
    const size_t at = name.rfind(".tmp");
    // Returns 0 when there is no ".tmp", nothing after it, or more than nine characters after it.
    // Nine decimal digits stay below 10^9, so the pid cannot overflow.
    if (at == std::string_view::npos || at + 4 == name.size() || name.size() - at > 4 + 9) {
        return 0;
    }
    pid_t pid = 0;
    for (const char c : name.substr(at + 4)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

/// A hidden ".<name>.XXXXXX" left by a replacement of a file that never ended.
bool ReplacementLeftover(std::string_view name)
{
    // Checks for a leading '.' and a '.' seven characters from the end, so that a six-character
    // tail follows a dot: ".x.ab12CD" (size 9, name[2] == '.') matches. The six characters
    // themselves are not checked.
    return name.size() > 8 && name.front() == '.' && name[name.size() - 7] == '.';
}

} // namespace

DerivedFolderState PrepareDerivedFolder(const std::string &folder)
{
    std::filesystem::path path(folder);
    if (!path.has_filename()) {
        path = path.parent_path(); // "…/lexivo/" names the folder "…/lexivo"
    }
    // An empty folder string leaves an empty path here.
    if (path.empty()) {
        return DerivedFolderState::NotMade;
    }
    std::error_code error;
    if (path.has_parent_path()) {
        // Errors here are ignored; the stat below alone decides the result.
        std::filesystem::create_directories(path.parent_path(), error);
    }
    ::mkdir(path.c_str(), 0700); // an existing folder keeps the permissions its owner gave it
    struct stat st
    {
    };
    // The result rests on what exists after mkdir, not on whether mkdir succeeded. So an existing
    // folder, one just made by another process and a fresh one are judged alike, and a non-folder
    // at the path gives NotMade.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return DerivedFolderState::NotMade;
    }
    // Usable only when the folder is owned by the effective user id of this process.
    return st.st_uid == ::geteuid() ? DerivedFolderState::Usable : DerivedFolderState::NotOwned;
}

// Errors while listing are swallowed: a folder that cannot be opened sweeps nothing. Only regular
// files are considered.
void SweepDerivedFolder(const std::string &folder)
{
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code fileError;
        if (!entry.is_regular_file(fileError)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        // A temporary file "<name>.tmp<pid>", or a hidden replacement ".<name>.tmp<pid>.XXXXXX".
        const pid_t owner = TemporaryOwner(ReplacementLeftover(name) ? std::string_view(name).substr(0, name.size() - 7)
                                                                     : std::string_view(name));
        // Signal 0 only probes for the process. Only ESRCH (no such process) lets its files go, so
        // a live writer, or one of another user (EPERM), keeps them.
        const bool gone = owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
        // A hidden replacement that names no writer is taken once it is an hour old.
        const bool stale = owner == 0 && ReplacementLeftover(name) &&
                           now - entry.last_write_time(fileError) > std::chrono::hours(1) && !fileError;
        // A failed removal is ignored; the file is simply tried again by a later process's sweep.
        if (gone || stale) {
            std::filesystem::remove(entry.path(), fileError);
        }
    }
}

// call_once runs the sweep at most once per process, even with concurrent callers.
void SweepDerivedFolderOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { SweepDerivedFolder(DerivedFolder()); });
}

// Hashes the absolute, lexically normalised path, so "./d/x.idx" and "/home/u/d/x.idx" from that
// working folder share one name. Symbolic links are not resolved. If absolute() fails, the path as
// given is hashed.
std::string DerivedPath(const std::string &indexPath, std::string_view kind, std::string_view suffix)
{
    std::error_code error;
    std::string absolute = std::filesystem::absolute(indexPath, error).lexically_normal().string();
    if (error) {
        absolute = indexPath;
    }
    char hash[17];
    // 16 hex digits plus the NUL. %016 pads with zeros, so the name always has 16 digits:
    // "fulltext-<16 digits>.idx".
    std::snprintf(hash, sizeof hash, "%016" PRIx64, Fnv1a(absolute));
    return DerivedFolder() + std::string(kind) + "-" + hash + std::string(suffix);
}

TraditionalFolder *SharedTraditionalFolder()
{
    // The cache folder is made here when missing, as by any writer of derived data, so that the
    // first process keeps the tables for the next ones.
    static TraditionalFolder *const shared = [] {
        const std::string folder = DerivedFolder();
        return TraditionalFolder::Shared(
            PrepareDerivedFolder(folder) == DerivedFolderState::Usable ? folder + "t2s-tables" : std::string());
    }();
    return shared;
}

} // namespace lexivo
