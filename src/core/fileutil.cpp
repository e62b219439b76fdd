// SPDX-License-Identifier: MIT
#include "fileutil.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

namespace {

// Loops until every byte is written: a short write advances data and shrinks size, EINTR retries,
// any other error returns false with part of the data possibly already written.
bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Write flushes once the buffer holds at least 1 << 20 bytes (1048576).
constexpr size_t kBufferLimit = 1 << 20;

} // namespace

bool FileExists(const std::string &path)
{
    struct stat st{};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool ReadWholeFile(const std::string &path, std::string &out)
{
    out.clear();
    // Without waiting: a named pipe under the file's name would hold the open until a writer came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    bool ok = true;
    for (;;) {
        // Grows by 4096 when full, so an empty file (st_size 0) still makes one read, which
        // returns 0 and leaves out empty.
        if (done == out.size()) {
            out.resize(out.size() + 4096); // the file may have grown since fstat
        }
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    ::close(fd);
    if (!ok) {
        out.clear();
    }
    return ok;
}

AtomicFile::AtomicFile(std::string path) : Path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    if (Fd >= 0) {
        ::close(Fd);
        ::unlink(TempPath.c_str());
    }
}

bool AtomicFile::Open()
{
    std::string folder = ".";
    if (auto slash = Path.rfind('/'); slash != std::string::npos) {
        // "/a" gives folder "/", "dir/x" gives "dir", and a bare "x" keeps ".".
        folder = Path.substr(0, slash == 0 ? 1 : slash);
    }
    std::string name = Path.substr(Path.rfind('/') == std::string::npos ? 0 : Path.rfind('/') + 1);
    // Skipping the folder when it is "/" gives "/.a.XXXXXX" rather than "//.a.XXXXXX".
    TempPath = (folder == "/" ? std::string() : folder) + "/." + name + ".XXXXXX";
    Fd = ::mkostemp(TempPath.data(), O_CLOEXEC);
    if (Fd < 0) {
        Failed = true;
        return false;
    }
    mode_t mode = 0;
    struct stat st{};
    if (::stat(Path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and restored at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(Fd, mode);
    return true;
}

bool AtomicFile::Flush()
{
    if (Failed || Fd < 0) {
        return false;
    }
    if (!WriteAll(Fd, Buffer.data(), Buffer.size())) {
        Failed = true;
    }
    // The buffer is emptied even after a failed write; Failed then stays set, so later Write and
    // Commit calls return false.
    Buffer.clear();
    return !Failed;
}

bool AtomicFile::Write(std::string_view data)
{
    if (Failed || Fd < 0) {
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
    // fsync comes before rename so the new name never points at unwritten data; Fd is reset so the
    // destructor neither closes nor unlinks again.
    bool ok = ::fsync(Fd) == 0;
    ok = (::close(Fd) == 0) && ok;
    Fd = -1;
    if (ok && ::rename(TempPath.c_str(), Path.c_str()) == 0) {
        return true;
    }
    ::unlink(TempPath.c_str());
    Failed = true;
    return false;
}

bool ReplaceFile(const std::string &path, std::string_view data)
{
    AtomicFile file(path);
    return file.Open() && file.Write(data) && file.Commit();
}

} // namespace lexivo
