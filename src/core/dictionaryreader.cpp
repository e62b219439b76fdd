// SPDX-License-Identifier: MIT
#include "dictionaryreader.h"

#include "gbtext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// The open does not wait either: a named pipe in place of a data file would hold it until some
// writer came (the callers then find it is no regular file).
int OpenShared(const std::string &path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SameBytes(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

constexpr size_t kStop = SIZE_MAX;

// The occurrence scan below calls onHit(position) for every occurrence of the needle at or after
// `at`, in ascending order. onHit answers where to go on (past the position), or kStop. Positions
// are tested many at a time on two bytes of the needle chosen rare in the text (`first`,
// `second`); only those that agree on both are compared whole, and a scan goes on inside the same
// block after a hit instead of starting again. It returns where it stopped. (On short needles of
// Chinese text glibc's memmem goes nearly a byte at a time.)

#if defined(__x86_64__)
template <typename Handler>
__attribute__((target("avx2"))) size_t ScanWide(const char *data, size_t size, std::string_view needle, size_t first,
                                                size_t second, size_t at, Handler &onHit)
{
    const size_t n = needle.size();
    const __m256i firstByte = _mm256_set1_epi8(needle[first]);
    const __m256i secondByte = _mm256_set1_epi8(needle[second]);
    while (at + n - 1 + 32 <= size) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at + first));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at + second));
        auto mask = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(firstByte, a), _mm256_cmpeq_epi8(secondByte, b))));
        size_t next = at + 32;
        while (mask != 0) {
            const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
            if (n > 2 && !SameBytes(data + candidate, needle.data(), n)) {
                mask &= mask - 1;
                continue;
            }
            const size_t resume = onHit(candidate);
            if (resume == kStop) {
                return kStop;
            }
            if (resume >= at + 32) {
                next = resume;
                break;
            }
            mask &= ~((uint32_t{1} << (resume - at)) - 1);
        }
        at = next;
    }
    return at;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

template <typename Handler>
void ForEachOccurrence(const char *data, size_t size, std::string_view needle, size_t first, size_t second, size_t at,
                       Handler &&onHit)
{
    const size_t n = needle.size();
    if (n == 0 || n > size) {
        return;
    }
#if defined(__x86_64__)
    if (HasAvx2 && n > 1) {
        at = ScanWide(data, size, needle, first, second, at, onHit);
    }
#else
    (void)first;
    (void)second;
#endif
    // What is left near the end of the data (all of it on processors without AVX2).
    while (at != kStop && at + n <= size) {
        const void *found = ::memmem(data + at, size - at, needle.data(), n);
        if (!found) {
            return;
        }
        at = onHit(static_cast<size_t>(static_cast<const char *>(found) - data));
    }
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

DictionaryReader::DictionaryReader(std::string indexPath, std::string titlePath, std::string contentPath)
    : IndexPath(std::move(indexPath)), TitlePath(std::move(titlePath)), ContentPath(std::move(contentPath))
{
    OpenFiles();
}

DictionaryReader::~DictionaryReader()
{
    CloseTitleFile();
    CloseContentFile();
    if (Records) {
        ::munmap(const_cast<unsigned char *>(Records), RecordsSize);
    }
    if (IndexFile >= 0) {
        ::close(IndexFile);
    }
    m_open = false;
}

void DictionaryReader::OpenFiles()
{
    LoadIndex();
    MapTitleFile();
    OpenContentFile();
    m_open = IndexLoaded && TitleData != nullptr;
}

// The index is mapped read-only and used in place: no copy and no allocation per record, so
// opening twenty full dictionaries costs next to nothing. The file stays open under a shared lock
// for the reader's life (a writer needs all three files exclusively anyway). Records beyond the
// reader's capacity and a trailing partial record are left out.
void DictionaryReader::LoadIndex()
{
    m_entryCount = 0;
    IndexLoaded = false;
    int fd = OpenShared(IndexPath, O_RDONLY);
    if (fd < 0) {
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(st.st_size) / kIndexRecordSize, kMaxEntries);
    if (count > 0) {
        const size_t length = count * kIndexRecordSize;
        void *view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (view == MAP_FAILED) {
            ::close(fd);
            return;
        }
        Records = static_cast<const unsigned char *>(view);
        RecordsSize = length;
    }
    IndexFile = fd;
    m_entryCount = static_cast<int32_t>(count);
    IndexLoaded = true;
}

// The title file is created empty when missing; an empty file cannot be mapped, which leaves
// the reader not open.
void DictionaryReader::MapTitleFile()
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
    void *view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return;
    }
    TitleFile = fd;
    TitleData = static_cast<const char *>(view);
    TitleSize = static_cast<size_t>(st.st_size);
}

void DictionaryReader::OpenContentFile()
{
    ContentFile = OpenShared(ContentPath, O_RDONLY);
}

void DictionaryReader::CloseTitleFile()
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

void DictionaryReader::CloseContentFile()
{
    if (ContentFile >= 0) {
        ::close(ContentFile);
        ContentFile = -1;
    }
}

IndexRecord DictionaryReader::Record(int32_t entry) const
{
    if (entry < 0 || entry >= m_entryCount) {
        return {};
    }
    return DecodeRecord(Records + static_cast<size_t>(entry) * kIndexRecordSize);
}

int32_t DictionaryReader::TitleOffsetOf(int32_t entry) const
{
    return LoadInt32(Records + static_cast<size_t>(entry) * kIndexRecordSize);
}

std::string_view DictionaryReader::TitleView(int32_t entry) const
{
    if (!m_open || entry < 0 || entry >= m_entryCount) {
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

std::string DictionaryReader::GetTitle(int32_t entry) const
{
    return std::string(TitleView(entry));
}

std::string DictionaryReader::GetContent(int32_t entry) const
{
    if (ContentFile < 0 || entry < 0 || entry >= m_entryCount) {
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

void DictionaryReader::GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const
{
    indexPath = IndexPath;
    titlePath = TitlePath;
    contentPath = ContentPath;
}

bool DictionaryReader::FilesChanged() const
{
    return false;
}

int32_t DictionaryReader::FindFirst(std::string_view pattern, uint8_t mode)
{
    if (!m_open) {
        return kNotOpen;
    }
    Mode = mode;
    Pattern.assign(pattern.substr(0, std::min(pattern.size(), pattern.find('\0'))));
    Cursor = 0;
    HitsReady = false;
    return ScanFromCursor();
}

int32_t DictionaryReader::FindNext()
{
    if (!m_open) {
        return kNotOpen;
    }
    if (Cursor < m_entryCount) {
        ++Cursor;
    }
    // A run over the whole file knows its hits already: hand out the next one.
    return HitsReady ? ScanAscending() : ScanFromCursor();
}

// The plain per-entry rule; the scans below must give exactly its answers.
bool DictionaryReader::Matches(int32_t entry) const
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

int32_t DictionaryReader::ScanFromCursor()
{
    if (Cursor < 0 || Cursor >= m_entryCount || Mode > kModeInclude) {
        return kNoMatch;
    }
    if (Pattern.empty() && Mode != kModeExact) {
        return Cursor; // every headword begins with, and contains, the empty pattern
    }
    if (OffsetsAscending()) {
        return ScanAscending();
    }
    for (int32_t entry = Cursor; entry < m_entryCount; ++entry) {
        if (Matches(entry)) {
            Cursor = entry;
            return entry;
        }
    }
    return kNoMatch;
}

// True when the headwords lie in the title file in index order without overlapping: offsets
// strictly ascending, each inside the file, each headword preceded by the NUL of another. That is
// how the import writes them, and it lets a search run over the whole file at once.
bool DictionaryReader::OffsetsAscending()
{
    if (LayoutChecked == 0) {
        LayoutChecked = TitleData[TitleSize - 1] == '\0' ? 1 : -1;
        int64_t previous = -1;
        for (int32_t entry = 0; entry < m_entryCount; ++entry) {
            int32_t offset = TitleOffsetOf(entry);
            if (offset <= previous || static_cast<size_t>(offset) >= TitleSize ||
                (offset > 0 && TitleData[offset - 1] != '\0')) {
                LayoutChecked = -1;
                break;
            }
            previous = offset;
        }
        if (LayoutChecked > 0) {
            // How often each byte value occurs, from a sample: the search filters on the needle's
            // rarest bytes.
            ByteCounts.assign(256, 0);
            for (size_t at = 0; at < TitleSize; at += 7) {
                ++ByteCounts[static_cast<unsigned char>(TitleData[at])];
            }
        }
    }
    return LayoutChecked > 0;
}

// The needle of a run over the whole file: the pattern, in normal mode after a NUL, in exact mode
// between two NULs; and the two positions of it to filter on, its rarest bytes.
void DictionaryReader::PrepareNeedle()
{
    Needle.clear();
    if (Mode != kModeInclude) {
        Needle.push_back('\0');
    }
    Needle += Pattern;
    if (Mode == kModeExact) {
        Needle.push_back('\0');
    }
    // The two rarest positions of the needle.
    auto count = [&](size_t i) { return ByteCounts[static_cast<unsigned char>(Needle[i])]; };
    FilterFirst = 0;
    for (size_t i = 1; i < Needle.size(); ++i) {
        if (count(i) < count(FilterFirst)) {
            FilterFirst = i;
        }
    }
    FilterSecond = FilterFirst == 0 && Needle.size() > 1 ? 1 : 0;
    for (size_t i = 0; i < Needle.size(); ++i) {
        if (i != FilterFirst && count(i) < count(FilterSecond)) {
            FilterSecond = i;
        }
    }
}

// The last entry at or after `from` whose headword starts at or before `position`; the offset of
// `from` must not lie after it. Hits come in ascending order, so the search gallops forward.
int32_t DictionaryReader::EntryAtOrBefore(int32_t from, size_t position) const
{
    int32_t low = from;
    // Hits are usually near: a few steps forward first, then gallop.
    for (int walk = 0; walk < 8; ++walk) {
        if (low + 1 >= m_entryCount || OffsetOf(low + 1) > position) {
            return low;
        }
        ++low;
    }
    int32_t step = 1;
    while (low + step < m_entryCount && OffsetOf(low + step) <= position) {
        low += step;
        step *= 2;
    }
    int32_t high = std::min(low + step, m_entryCount) - 1;
    while (low < high) {
        int32_t middle = low + (high - low + 1) / 2;
        if (OffsetOf(middle) <= position) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// A search over the whole title file at once, for the import's layout: the first call of a run
// finds every hit of the dictionary in one pass and the run then hands them out. A headword that
// begins with the pattern is the pattern right after a NUL (every headword but one at offset 0
// follows the NUL of another); a headword that holds it is the entry whose headword surrounds a hit.
int32_t DictionaryReader::ScanAscending()
{
    if (!HitsReady) {
        CollectHits();
        HitsReady = true;
        NextHit = 0;
    }
    while (NextHit < Hits.size() && Hits[NextHit] < Cursor) {
        ++NextHit;
    }
    if (NextHit == Hits.size()) {
        return kNoMatch;
    }
    Cursor = Hits[NextHit];
    return Cursor;
}

void DictionaryReader::CollectHits()
{
    // From the second run on, the offsets are kept packed on their own: finding a hit's entry then
    // touches a third of the memory the records take. A single search (a command-line process)
    // does without them, as building them would cost it more than it saves.
    if (Offsets.empty() && ++Runs >= 2) {
        Offsets.resize(static_cast<size_t>(m_entryCount));
        for (int32_t entry = 0; entry < m_entryCount; ++entry) {
            Offsets[static_cast<size_t>(entry)] = static_cast<uint32_t>(TitleOffsetOf(entry));
        }
    }
    Hits.clear();
    PrepareNeedle();
    const bool include = Mode == kModeInclude;
    size_t position = 0;
    if (include) {
        position = static_cast<size_t>(OffsetOf(0));
    } else if (OffsetOf(0) == 0 && Matches(0)) {
        Hits.push_back(0);
    }
    auto nextHeadword = [&](int32_t entry) -> size_t {
        return entry + 1 < m_entryCount ? static_cast<size_t>(OffsetOf(entry + 1)) : kStop;
    };
    int32_t entry = 0;
    ForEachOccurrence(TitleData, TitleSize, Needle, FilterFirst, FilterSecond, position, [&](size_t hit) -> size_t {
        const size_t start = include ? hit : hit + 1;
        entry = EntryAtOrBefore(entry, start);
        const size_t headword = static_cast<size_t>(OffsetOf(entry));
        if (!include) {
            // Only the start of an entry's headword counts (in exact mode the needle holds its end);
            // the next candidate is the NUL before the next headword.
            if (headword != start) {
                return hit + 1;
            }
            Hits.push_back(entry);
            const size_t next = nextHeadword(entry);
            return next == kStop ? kStop : next - 1;
        }
        if (hit < headword) {
            return hit + 1;
        }
        // Walk the headword's characters up to the hit: the hit counts when it starts a character;
        // a NUL on the way (or inside a character cut short by it) means the headword ends before
        // the hit.
        size_t boundary = headword;
        while (boundary < hit) {
            const char *c = TitleData + boundary;
            const size_t length = CharLength(c, TitleSize - boundary);
            if (c[0] == '\0' || (length > 1 && (c[1] == '\0' || (length == 4 && (c[2] == '\0' || c[3] == '\0'))))) {
                return nextHeadword(entry);
            }
            boundary += length;
        }
        if (boundary != hit) {
            return hit + 1;
        }
        Hits.push_back(entry);
        return nextHeadword(entry);
    });
}

} // namespace lexivo
