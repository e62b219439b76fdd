// SPDX-License-Identifier: MIT
// File handling shared by the whole core: the owner of an open file descriptor, the one loop that
// writes everything, the one loop that reads, whole-file reads, and writes that go to a temporary
// file beside the target and replace it only when every byte was written.
//
// Errors, here and throughout the core: nothing throws for bad input or a failed system call.
// Operations that can fail return false, an empty FileDescriptor, -1 (for a size or an offset),
// std::nullopt, or a status enum of their own where the caller must tell failures apart; errno is
// left as the failed call set it. Messages for the user come from messages.h, never from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lexivo {

/// An open file descriptor, closed when its owner goes. Move-only; -1 means none.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : Fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : Fd(other.Release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int Get() const { return Fd; }
    explicit operator bool() const { return Fd >= 0; }
    /// Gives up ownership without closing.
    int Release()
    {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
    /// Closes now (or takes another descriptor). Errors of close are not seen: use Close for that.
    void Reset(int fd = -1);
    /// Closes now and says whether close succeeded (a write may only fail there, on some file
    /// systems). True when there was nothing to close.
    bool Close();

private:
    int Fd = -1;
};

/// Opens a file with O_CLOEXEC and O_NONBLOCK: the open never waits, even when a named pipe
/// stands under the name (the callers then find it is no regular file). Empty on failure.
FileDescriptor OpenFile(const std::string &path, int flags, mode_t mode = 0666);

/// True when fd is a regular file; size (when given) gets its size in bytes.
bool IsRegularFile(int fd, int64_t *size = nullptr);

/// What tells one file from another, and one state of it from a later one: device, inode and size.
struct FileIdentity
{
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    bool operator==(const FileIdentity &) const = default;
};
/// The identity of an open file / of whatever a path names now (Exists false when nothing).
FileIdentity IdentityOf(int fd);
FileIdentity IdentityOf(const std::string &path);

/// A file's identity with its modification and change times: the change time is set by the
/// system on every write and cannot be put back, so a file rewritten in place with its size and
/// modification time restored is still another version.
struct FileVersion
{
    FileIdentity Identity;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const FileVersion &) const = default;
};
/// The version of an open file (Identity.Exists false when it cannot be had); regular, when given,
/// tells whether it is a regular file, from the same call.
FileVersion VersionOf(int fd, bool *regular = nullptr);

inline constexpr int64_t kAtFilePosition = -1;

/// Writes all of data: at offset with pwrite, or at the file position (kAtFilePosition) with
/// write. Goes on after EINTR and short writes; false on any failure (disk full included), with
/// part of the data possibly written.
bool WriteAll(int fd, std::string_view data, int64_t offset = kAtFilePosition);

/// Reads up to size bytes at offset, going on after EINTR and short reads. Returns the bytes read
/// (fewer at the end of the file), -1 on a failure.
int64_t ReadAt(int fd, char *out, size_t size, int64_t offset);

/// Reads a whole regular file to its end (it may have grown since it was opened). False when it
/// cannot be opened, is no regular file, cannot be read or holds more than limit bytes; out is
/// then empty.
bool ReadWholeFile(const std::string &path, std::string &out, size_t limit = SIZE_MAX);

bool FileExists(const std::string &path);

/// What replacing a file does when its path is a symbolic link.
enum class LinkPolicy
{
    Follow,  // the file the link (or a chain of them) leads to is replaced and the link stays: the
             // user's own files (history, favourites, descriptors) may be links he made
    Replace, // the link itself is replaced by the new file: derived data in the cache folder,
             // which is never written through a name found there
};

/// Writes a file through a temporary file in the same folder, renamed over the target when
/// complete. Nothing of the target changes on failure. A symbolic link is followed or replaced as
/// the policy says. The new file gets the old file's permissions (Follow), or 0666 less the umask.
/// The temporary file is ".<name>.XXXXXX" beside the target; with Replace (derived data) it is
/// ".<name>.tmp<pid>.XXXXXX", naming the process that writes it.
class AtomicFile
{
public:
    explicit AtomicFile(std::string path, LinkPolicy links = LinkPolicy::Follow);
    ~AtomicFile(); // discards an uncommitted temporary file
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool Open();                       // creates the temporary file
    bool Write(std::string_view data); // buffered; false once any write failed
    bool Commit();                     // flushes, syncs and renames; false on any failure

private:
    bool Flush();
    std::string Path; // the file replaced: the path given, links followed as the policy says
    LinkPolicy Links;
    std::string TempPath;
    std::string Buffer;
    FileDescriptor File;
    bool Failed = false;
};

/// Memory for the contents of a file, taken from the system in whole pages that are all present
/// from the start: one call maps them, where fresh heap memory is faulted in a page at a time as
/// it is first written (which costs more than the reading itself on some virtual machines).
/// Zeroed; move-only; empty when the memory could not be had.
class PageBuffer
{
public:
    /// Large: 2 MB pages where the system gives them (transparent huge pages), the size rounded up
    /// to whole ones, for memory a process reads through again and again, file after file. Where
    /// every system call empties the TLB (some virtual machines), reading through small pages takes
    /// a TLB miss every 4 KB, which cost more than the copying and the scan together.
    enum class Pages
    {
        Small,
        Large
    };

    PageBuffer() = default;
    explicit PageBuffer(size_t size, Pages pages = Pages::Small);
    /// Empty, made of such pages when it is given a size (Reserve).
    explicit PageBuffer(Pages pages) : Kind(pages) {}
    ~PageBuffer() { Reset(); }
    PageBuffer(PageBuffer &&other) noexcept;
    PageBuffer &operator=(PageBuffer &&other) noexcept;
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    char *Data() const { return Bytes; }
    size_t Size() const { return Length; }
    explicit operator bool() const { return Bytes != nullptr; }
    void Reset();
    /// Holds at least size bytes, kept when it does, else made anew of the same pages (its bytes
    /// are not kept). False when memory runs out.
    bool Reserve(size_t size);

private:
    char *Bytes = nullptr;
    size_t Length = 0;
    Pages Kind = Pages::Small;
};

/// AtomicFile in one call.
bool ReplaceFile(const std::string &path, std::string_view data, LinkPolicy links = LinkPolicy::Follow);

/// 64-bit FNV-1a of the bytes: a checksum of a table file's body, not a security measure.
uint64_t Fnv1a(std::string_view text);

/// The first line of a table file the data build writes: the magic, the body's line count and
/// its Fnv1a, so that a table cut short, grown or changed since is refused.
std::string TableHeader(std::string_view magic, std::string_view body);

} // namespace lexivo
