// SPDX-License-Identifier: MIT
#include "fc.h"

#include "gbtext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

namespace {

int32_t LoadInt32(const unsigned char *p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

uint16_t LoadUInt16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void StoreInt32(unsigned char *p, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void StoreUInt16(unsigned char *p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Opens a file and takes a shared advisory lock without waiting. A file held exclusively by a
// writer counts as not openable, as it would under the sharing rules of the original platform.
int OpenShared(const std::string &path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void EncodeRecord(const IndexRecord &record, unsigned char out[kIndexRecordSize])
{
    StoreInt32(out, record.TitleOffset);
    StoreUInt16(out + 4, record.TitleLength);
    StoreInt32(out + 6, record.ContentOffset);
    StoreUInt16(out + 10, record.ContentLength);
}

IndexRecord DecodeRecord(const unsigned char in[kIndexRecordSize])
{
    return {LoadInt32(in), LoadUInt16(in + 4), LoadInt32(in + 6), LoadUInt16(in + 10)};
}

Kalvo::Kalvo(std::string indexPath, std::string titlePath, std::string contentPath)
    : IndexPath(std::move(indexPath)), TitlePath(std::move(titlePath)), ContentPath(std::move(contentPath))
{
    OpenFiles();
}

Kalvo::~Kalvo()
{
    CloseTitleFile();
    CloseContentFile();
    IsOpen = false;
}

void Kalvo::OpenFiles()
{
    LoadIndex();
    MapTitleFile();
    OpenContentFile();
    IsOpen = IndexLoaded && TitleData != nullptr;
}

// The index is read whole with one read into one buffer and closed at once. Records beyond the
// reader's capacity and a trailing partial record are left out.
void Kalvo::LoadIndex()
{
    EntryCount = 0;
    IndexLoaded = false;
    int fd = OpenShared(IndexPath, O_RDONLY);
    if (fd < 0) {
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        uint64_t count = static_cast<uint64_t>(st.st_size) / kIndexRecordSize;
        count = std::min<uint64_t>(count, kMaxEntries);
        Records.resize(count * kIndexRecordSize);
        size_t done = 0;
        while (done < Records.size()) {
            ssize_t n = ::pread(fd, Records.data() + done, Records.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        Records.resize(done - done % kIndexRecordSize);
        Records.shrink_to_fit();
        EntryCount = static_cast<int32_t>(Records.size() / kIndexRecordSize);
        IndexLoaded = true;
    }
    ::close(fd);
}

// The title file is created empty when missing; an empty file cannot be mapped, which leaves
// the reader not open.
void Kalvo::MapTitleFile()
{
    int fd = OpenShared(TitlePath, O_RDONLY | O_CREAT);
    if (fd < 0) {
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return;
    }
    void *view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return;
    }
    TitleFile = fd;
    TitleData = static_cast<const char *>(view);
    TitleSize = static_cast<size_t>(st.st_size);
}

void Kalvo::OpenContentFile()
{
    ContentFile = OpenShared(ContentPath, O_RDONLY);
}

void Kalvo::CloseTitleFile()
{
    if (TitleData) {
        ::munmap(const_cast<char *>(TitleData), TitleSize);
        TitleData = nullptr;
        TitleSize = 0;
    }
    if (TitleFile >= 0) {
        ::close(TitleFile);
        TitleFile = -1;
    }
}

void Kalvo::CloseContentFile()
{
    if (ContentFile >= 0) {
        ::close(ContentFile);
        ContentFile = -1;
    }
}

IndexRecord Kalvo::Record(int32_t entry) const
{
    if (entry < 0 || entry >= EntryCount) {
        return {};
    }
    return DecodeRecord(Records.data() + static_cast<size_t>(entry) * kIndexRecordSize);
}

int32_t Kalvo::TitleOffsetOf(int32_t entry) const
{
    return LoadInt32(Records.data() + static_cast<size_t>(entry) * kIndexRecordSize);
}

std::string_view Kalvo::TitleView(int32_t entry) const
{
    if (!IsOpen || entry < 0 || entry >= EntryCount) {
        return {};
    }
    int32_t offset = TitleOffsetOf(entry);
    if (offset < 0 || static_cast<size_t>(offset) >= TitleSize) {
        return {};
    }
    const char *start = TitleData + offset;
    size_t available = TitleSize - static_cast<size_t>(offset);
    const void *nul = std::memchr(start, 0, available);
    size_t length = nul ? static_cast<size_t>(static_cast<const char *>(nul) - start) : available;
    return {start, length};
}

std::string Kalvo::GetTitle(int32_t entry) const
{
    return std::string(TitleView(entry));
}

std::string Kalvo::GetContent(int32_t entry) const
{
    if (ContentFile < 0 || entry < 0 || entry >= EntryCount) {
        return {};
    }
    IndexRecord record = Record(entry);
    if (record.ContentOffset < 0) {
        return {};
    }
    std::string text(record.ContentLength, '\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pread(ContentFile, text.data() + done, text.size() - done,
                            static_cast<off_t>(record.ContentOffset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    if (auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    // Paragraph marks become two line breaks; the text keeps its length.
    for (size_t at = text.find("</P>"); at != std::string::npos; at = text.find("</P>", at + 4)) {
        text.replace(at, 4, "\r\n\r\n");
    }
    return text;
}

void Kalvo::GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const
{
    indexPath = IndexPath;
    titlePath = TitlePath;
    contentPath = ContentPath;
}

int32_t Kalvo::FindFirst(std::string_view pattern, uint8_t mode)
{
    if (!IsOpen) {
        return kNotOpen;
    }
    Mode = mode;
    Pattern.assign(pattern.substr(0, std::min(pattern.size(), pattern.find('\0'))));
    Cursor = 0;
    return ScanFromCursor();
}

int32_t Kalvo::FindNext()
{
    if (!IsOpen) {
        return kNotOpen;
    }
    if (Cursor < EntryCount) {
        ++Cursor;
    }
    return ScanFromCursor();
}

// The plain per-entry rule; the scans below must give exactly its answers.
bool Kalvo::Matches(int32_t entry) const
{
    std::string_view headword = TitleView(entry);
    std::string_view pattern = Pattern;
    switch (Mode) {
    case kModeNormal:
        return headword.starts_with(pattern);
    case kModeExact:
        return headword == pattern;
    case kModeInclude: {
        // The pattern must start on a character boundary of the headword: a hit between the two
        // bytes of a character is no hit.
        size_t boundary = 0;
        for (size_t at = headword.find(pattern); at != std::string_view::npos; at = headword.find(pattern, at + 1)) {
            while (boundary < at) {
                boundary += CharLength(headword.data() + boundary, headword.size() - boundary);
            }
            if (boundary == at) {
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

int32_t Kalvo::ScanFromCursor()
{
    if (Cursor < 0 || Cursor >= EntryCount) {
        return kNoMatch;
    }
    const size_t length = Pattern.size();
    const char *pattern = Pattern.data();
    switch (Mode) {
    case kModeNormal:
    case kModeExact:
        if (length == 0 && Mode == kModeNormal) {
            return Cursor; // every headword begins with the empty pattern
        }
        for (int32_t entry = Cursor; entry < EntryCount; ++entry) {
            int32_t offset = TitleOffsetOf(entry);
            size_t available = (offset >= 0 && static_cast<size_t>(offset) < TitleSize) ? TitleSize - offset : 0;
            bool match;
            if (available == 0) {
                match = length == 0 && Mode == kModeExact; // a damaged record reads as an empty headword
            } else if (available < length || std::memcmp(TitleData + offset, pattern, length) != 0) {
                match = false;
            } else {
                match = Mode == kModeNormal || available == length || TitleData[offset + length] == '\0';
            }
            if (match) {
                Cursor = entry;
                return entry;
            }
        }
        return kNoMatch;
    case kModeInclude:
        if (length == 0) {
            return Cursor;
        }
        if (OffsetsAscending()) {
            return ScanInclude();
        }
        for (int32_t entry = Cursor; entry < EntryCount; ++entry) {
            if (Matches(entry)) {
                Cursor = entry;
                return entry;
            }
        }
        return kNoMatch;
    default:
        return kNoMatch;
    }
}

// True when the headwords lie in the title file in index order without overlapping: offsets
// strictly ascending, each inside the file, each headword preceded by the NUL of another. That is
// how the import writes them, and it lets an include search run over the whole file at once.
bool Kalvo::OffsetsAscending()
{
    if (LayoutChecked == 0) {
        LayoutChecked = 1;
        int64_t previous = -1;
        for (int32_t entry = 0; entry < EntryCount; ++entry) {
            int32_t offset = TitleOffsetOf(entry);
            if (offset <= previous || static_cast<size_t>(offset) >= TitleSize ||
                (offset > 0 && TitleData[offset - 1] != '\0')) {
                LayoutChecked = -1;
                break;
            }
            previous = offset;
        }
    }
    return LayoutChecked > 0;
}

// Include search over the whole title file: find the pattern, find the entry whose headword
// holds the hit, and keep the hit only when it starts on a character boundary of that headword.
int32_t Kalvo::ScanInclude()
{
    const std::string_view pattern = Pattern;
    int32_t entry = Cursor;
    size_t position = static_cast<size_t>(TitleOffsetOf(entry));
    for (;;) {
        if (position >= TitleSize) {
            return kNoMatch;
        }
        const void *found = ::memmem(TitleData + position, TitleSize - position, pattern.data(), pattern.size());
        if (!found) {
            return kNoMatch;
        }
        const size_t hit = static_cast<size_t>(static_cast<const char *>(found) - TitleData);
        // The last entry at or after `entry` whose headword starts at or before the hit.
        int32_t low = entry;
        int32_t high = EntryCount - 1;
        while (low < high) {
            int32_t middle = low + (high - low + 1) / 2;
            if (static_cast<size_t>(TitleOffsetOf(middle)) <= hit) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        entry = low;
        const size_t start = static_cast<size_t>(TitleOffsetOf(entry));
        if (std::memchr(TitleData + start, 0, hit - start)) {
            // The hit lies after this headword's end: go on with the next headword.
            if (entry + 1 >= EntryCount) {
                return kNoMatch;
            }
            ++entry;
            position = static_cast<size_t>(TitleOffsetOf(entry));
            continue;
        }
        size_t boundary = start;
        while (boundary < hit) {
            boundary += CharLength(TitleData + boundary, TitleSize - boundary);
        }
        if (boundary == hit) {
            Cursor = entry;
            return entry;
        }
        position = hit + 1;
    }
}

} // namespace lexivo
