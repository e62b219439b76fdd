// SPDX-License-Identifier: MIT
#include "store/fileutil.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lexivo {

namespace {

constexpr size_t kBufferLimit = 1 << 20;

// Where a path leads when it is a symbolic link: the links are followed one by one (a relative
// target counts from the link's folder) up to a name that is no link, existing or not. The path
// itself when it is no link, or when the links go round in a circle (the rename then replaces the
// link, as it would any other file that cannot be followed).
std::string FollowLinks(const std::string &path)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st
        {
        };
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return at;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            return path;
        }
        target.resize(static_cast<size_t>(n));
        if (target.front() != '/') {
            const size_t slash = at.rfind('/');
            target = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + target;
        }
        at = std::move(target);
    }
    return path;
}

} // namespace

void FileDescriptor::Reset(int fd)
{
    if (Fd >= 0) {
        ::close(Fd);
    }
    Fd = fd;
}

bool FileDescriptor::Close()
{
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
}

FileDescriptor OpenFile(const std::string &path, int flags, mode_t mode)
{
    return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
}

bool IsRegularFile(int fd, int64_t *size)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (size != nullptr) {
        *size = st.st_size;
    }
    return true;
}

namespace {

FileIdentity Identity(const struct stat &st)
{
    return {true, st.st_dev, st.st_ino, st.st_size};
}

} // namespace

FileIdentity IdentityOf(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? Identity(st) : FileIdentity{};
}

FileIdentity IdentityOf(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? Identity(st) : FileIdentity{};
}

FileVersion VersionOf(int fd, bool *regular)
{
    struct stat st
    {
    };
    if (regular != nullptr) {
        *regular = false;
    }
    if (::fstat(fd, &st) != 0) {
        return {};
    }
    if (regular != nullptr) {
        *regular = S_ISREG(st.st_mode);
    }
    return {Identity(st), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

bool WriteAll(int fd, std::string_view data, int64_t offset)
{
    while (!data.empty()) {
        const ssize_t n = offset == kAtFilePosition
                              ? ::write(fd, data.data(), data.size())
                              : ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false; // a write of nothing would never end
        }
        data.remove_prefix(static_cast<size_t>(n));
        if (offset != kAtFilePosition) {
            offset += n;
        }
    }
    return true;
}

int64_t ReadAt(int fd, char *out, size_t size, int64_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break; // the end of the file
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool ReadWholeFile(const std::string &path, std::string &out, size_t limit)
{
    out.clear();
    FileDescriptor file = OpenFile(path, O_RDONLY);
    int64_t size = 0;
    if (!file || !IsRegularFile(file.Get(), &size) || static_cast<uint64_t>(size) > limit) {
        return false;
    }
    // The size is a first guess: the file may have grown since, and is read to its end.
    out.resize(static_cast<size_t>(size) + 1);
    size_t done = 0;
    for (;;) {
        const int64_t n = ReadAt(file.Get(), out.data() + done, out.size() - done, static_cast<int64_t>(done));
        if (n > 0) {
            done += static_cast<size_t>(n);
        }
        if (n < 0 || done > limit) {
            out.clear();
            return false;
        }
        if (done < out.size()) {
            break;
        }
        out.resize(out.size() * 2);
    }
    out.resize(done);
    return true;
}

bool FileExists(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

AtomicFile::AtomicFile(std::string path, LinkPolicy links) : Path(std::move(path)), Links(links) {}

AtomicFile::~AtomicFile()
{
    if (File) {
        File.Reset();
        ::unlink(TempPath.c_str());
    }
}

bool AtomicFile::Open()
{
    // A link is followed so that the file it leads to is replaced; renaming over the link itself
    // would put a file where the link was.
    if (Links == LinkPolicy::Follow) {
        Path = FollowLinks(Path);
    }
    const size_t slash = Path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : Path.substr(0, slash);
    const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    // A file of derived data names its writer, so that the leftover of a writer that was killed is
    // known for one as soon as that process is gone (the cache folder's sweep).
    const std::string writer = Links == LinkPolicy::Replace ? ".tmp" + std::to_string(::getpid()) : std::string();
    TempPath = folder + "/." + name + writer + ".XXXXXX";
    File = FileDescriptor(::mkostemp(TempPath.data(), O_CLOEXEC));
    if (!File) {
        Failed = true;
        return false;
    }
    mode_t mode = 0;
    struct stat st
    {
    };
    if (Links == LinkPolicy::Follow && ::stat(Path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(File.Get(), mode);
    return true;
}

bool AtomicFile::Flush()
{
    if (Failed || !File) {
        return false;
    }
    if (!WriteAll(File.Get(), Buffer)) {
        Failed = true;
    }
    Buffer.clear();
    return !Failed;
}

bool AtomicFile::Write(std::string_view data)
{
    if (Failed || !File) {
        return false;
    }
    Buffer.append(data);
    if (Buffer.size() >= kBufferLimit) {
        return Flush();
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (!Flush()) {
        return false;
    }
    bool ok = ::fsync(File.Get()) == 0;
    ok = File.Close() && ok;
    if (ok && ::rename(TempPath.c_str(), Path.c_str()) == 0) {
        return true;
    }
    ::unlink(TempPath.c_str());
    Failed = true;
    return false;
}

PageBuffer::PageBuffer(size_t size, Pages pages) : Kind(pages)
{
    if (size == 0) {
        return;
    }
    if (pages == Pages::Large) {
        // Mapped with room to spare, so that whole 2 MB pages fit at a 2 MB boundary: the rest is
        // given back. Each page is written once, which brings it in as one large page (or as small
        // ones where the system has none).
        constexpr size_t kLargePage = size_t{1} << 21;
        const size_t length = (size + kLargePage - 1) & ~(kLargePage - 1);
        void *area = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) {
            return;
        }
        char *const first = static_cast<char *>(area);
        char *const start = first + ((kLargePage - reinterpret_cast<uintptr_t>(first) % kLargePage) % kLargePage);
        const auto before = static_cast<size_t>(start - first);
        if (before > 0) {
            ::munmap(first, before);
        }
        ::munmap(start + length, kLargePage - before);
        ::madvise(start, length, MADV_HUGEPAGE);
        for (size_t at = 0; at < length; at += kLargePage) {
            start[at] = 0;
        }
        Bytes = start;
        Length = length;
        return;
    }
    void *mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
        Bytes = static_cast<char *>(mapped);
        Length = size;
    }
}

PageBuffer::PageBuffer(PageBuffer &&other) noexcept : Bytes(other.Bytes), Length(other.Length), Kind(other.Kind)
{
    other.Bytes = nullptr;
    other.Length = 0;
}

PageBuffer &PageBuffer::operator=(PageBuffer &&other) noexcept
{
    if (this != &other) {
        Reset();
        std::swap(Bytes, other.Bytes);
        std::swap(Length, other.Length);
        std::swap(Kind, other.Kind);
    }
    return *this;
}

void PageBuffer::Reset()
{
    if (Bytes != nullptr) {
        ::munmap(Bytes, Length);
        Bytes = nullptr;
        Length = 0;
    }
}

bool PageBuffer::Reserve(size_t size)
{
    if (Length < size) {
        *this = PageBuffer(size, Kind);
    }
    return Length >= size;
}

bool ReplaceFile(const std::string &path, std::string_view data, LinkPolicy links)
{
    AtomicFile file(path, links);
    return file.Open() && file.Write(data) && file.Commit();
}

uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 14695981039346656037ULL; // the FNV-1a 64 offset basis
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string TableHeader(std::string_view magic, std::string_view body)
{
    const auto lines = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
    char header[80];
    std::snprintf(header, sizeof header, "%.*s%zu %016" PRIx64 "\n", static_cast<int>(magic.size()), magic.data(),
                  lines, Fnv1a(body));
    return header;
}

} // namespace lexivo
