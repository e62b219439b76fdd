// SPDX-License-Identifier: MIT
#include "store/dictionaryreader.h"

#include "store/gbtext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
// writer counts as not openable (refused is then set): a reader never sees an import half done.
FileDescriptor OpenShared(const std::string &path, int flags, bool &refused)
{
    FileDescriptor file = OpenFile(path, flags);
    if (file && ::flock(file.Get(), LOCK_SH | LOCK_NB) != 0) {
        refused = refused || errno == EWOULDBLOCK;
        file.Reset();
    }
    return file;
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

DictionaryReader::DictionaryReader(std::string indexPath, std::string titlePath, std::string contentPath,
                                   LayoutMemo *memo)
    : IndexPath(std::move(indexPath)), TitlePath(std::move(titlePath)), ContentPath(std::move(contentPath)), Memo(memo)
{
    OpenFiles();
}

DictionaryReader::DictionaryReader(OtherKind) {}

DictionaryReader::~DictionaryReader() = default;

// Opens the three files and reads nothing: a process that only lists dictionaries, or searches a
// few of many, pays for what it reads. The title file is created empty when missing. Records
// beyond the reader's capacity and a trailing partial record are left out.
void DictionaryReader::OpenFiles()
{
    IndexFile = OpenShared(IndexPath, O_RDONLY, Refused);
    TitleFile = OpenShared(TitlePath, O_RDONLY | O_CREAT, Refused);
    ContentFile = OpenShared(ContentPath, O_RDONLY, Refused);
    // One fstat a file: its version, and whether it is a regular file, from the same call.
    bool indexRegular = false;
    bool titleRegular = false;
    if (IndexFile) {
        IndexVersion = VersionOf(IndexFile.Get(), &indexRegular);
    }
    if (TitleFile) {
        TitleVersion = VersionOf(TitleFile.Get(), &titleRegular);
    }
    IndexSeen = IndexFile ? IndexVersion.Identity : IdentityOf(IndexPath);
    TitleSeen = TitleFile ? TitleVersion.Identity : IdentityOf(TitlePath);
    ContentSeen = ContentFile ? IdentityOf(ContentFile.Get()) : IdentityOf(ContentPath);

    int64_t indexSize = 0;
    if (IndexFile && !indexRegular) {
        IndexFile.Reset(); // a named pipe, a folder: no entries
    } else if (IndexFile) {
        indexSize = IndexVersion.Identity.Size;
    }
    int64_t titleSize = 0;
    if (TitleFile && (!titleRegular || TitleVersion.Identity.Size <= 0)) {
        TitleFile.Reset();
    } else if (TitleFile) {
        titleSize = TitleVersion.Identity.Size;
    }
    m_entryCount =
        static_cast<int32_t>(std::min<int64_t>(indexSize / static_cast<int64_t>(kIndexRecordSize), kMaxEntries));
    TitleSize = static_cast<size_t>(titleSize);
    m_open = IndexFile && TitleFile;
}

// Titles and title offsets in memory. A reader keeps its own once it shows a headword or
// searches a second time; a first search reads into memory shared by the thread's readers, so that
// a process that searches twenty dictionaries once takes fresh memory for one of them only.
struct DictionaryReader::TitleMemory
{
    PageBuffer Titles;
    PageBuffer Offsets;       // not read for consecutive titles until a search needs them
    bool OffsetsRead = false; // Offsets holds every entry's
    NulSamples Samples{};     // consecutive titles kept by a reader: where each headword begins
    bool LaidOut = false;     // the headwords lie in entry order (LayoutCheck)
    bool Consecutive = false; // the titles alone were read, known consecutive (FindInConsecutiveTitles)
    const int32_t *OffsetData() const { return reinterpret_cast<const int32_t *>(Offsets.Data()); }
};

// Read through for every dictionary a first search reads: in large pages.
thread_local DictionaryReader::TitleMemory DictionaryReader::Scratch{.Titles = PageBuffer(PageBuffer::Pages::Large),
                                                                     .Offsets = PageBuffer()};

namespace {

// A reader copies at most this much of its hits' headwords out of a first search's memory (the
// 5000 hits a search lists take a fifth of it); past it, it reads the titles into memory of its
// own when asked for another headword.
constexpr size_t kCopyLimit = 1 << 18;

// Records a reader reads one by one before it reads its whole index.
constexpr int kSingleRecordReads = 256;

// Makes buffer hold at least size bytes, keeping it when it does. False when memory runs out.
bool Reserve(PageBuffer &buffer, size_t size)
{
    return buffer.Reserve(size);
}

} // namespace

// A file is shorter than it was at the open: another program cut it. Nothing more is read; the
// reader answers as one not open, and memory already handed out (TitleView) stays valid.
void DictionaryReader::FilesCut() const
{
    Cut = true;
    m_open = false;
    m_entryCount = 0;
}

// Reads the title file and the title offsets of every record into memory. The index is read a
// block at a time through a small buffer and only the offsets are kept: a search reads them all,
// and holding every record would cost three times the memory.
bool DictionaryReader::ReadTitles(TitleMemory &memory) const
{
    if (Cut || !TitleFile || !IndexFile) {
        return false;
    }
    const auto count = static_cast<size_t>(m_entryCount);
    memory.Consecutive = false;
    memory.OffsetsRead = false;
    memory.Samples = {};
    if (KnownConsecutive() && TitleSize <= static_cast<size_t>(INT32_MAX)) {
        // Each headword right after the NUL of the one before, as the verdict on these very files
        // says: the index is not read, and where a headword begins is found from the NULs (all
        // of them written out only for a search that needs them, CollectHits).
        if (!ReadConsecutiveTitles(memory)) {
            return false;
        }
        const std::string_view titles(memory.Titles.Data(), TitleSize);
        memory.Samples = SampleNuls(titles);
        if (memory.Samples.Total == count && titles.back() == '\0') {
            return true;
        }
        memory.Samples = {};
        memory.Consecutive = false;
    }
    if (!Reserve(memory.Titles, TitleSize) || !Reserve(memory.Offsets, std::max<size_t>(count, 1) * sizeof(int32_t))) {
        FilesCut();
        return false;
    }
    // The titles are read a piece at a time just ahead of the offsets that point into them, so
    // that the layout check finds both in the processor's cache.
    size_t titlesRead = 0;
    auto readTitlesTo = [&](size_t end) {
        constexpr size_t kPiece = size_t{1} << 16;
        while (titlesRead < end) {
            const size_t take = std::min(kPiece, TitleSize - titlesRead);
            if (ReadAt(TitleFile.Get(), memory.Titles.Data() + titlesRead, take, static_cast<int64_t>(titlesRead)) !=
                static_cast<int64_t>(take)) {
                return false;
            }
            titlesRead += take;
        }
        return true;
    };
    auto *out = reinterpret_cast<int32_t *>(memory.Offsets.Data());
    LayoutCheck layout({memory.Titles.Data(), TitleSize});
    constexpr size_t kBlock = 4096;
    unsigned char block[kBlock * kIndexRecordSize];
    for (size_t done = 0; done < count;) {
        const size_t take = std::min(kBlock, count - done);
        const auto bytes = static_cast<int64_t>(take * kIndexRecordSize);
        if (ReadAt(IndexFile.Get(), reinterpret_cast<char *>(block), static_cast<size_t>(bytes),
                   static_cast<int64_t>(done * kIndexRecordSize)) != bytes) {
            FilesCut();
            return false;
        }
        for (size_t i = 0; i < take; ++i) {
            out[done + i] = LoadInt32(block + i * kIndexRecordSize);
        }
        if (!layout.Failed()) {
            // Up to the block's last offset, the largest when they ascend (Add checks that).
            const int64_t last = out[done + take - 1];
            if (!readTitlesTo(static_cast<size_t>(std::clamp<int64_t>(last, 0, static_cast<int64_t>(TitleSize))))) {
                FilesCut();
                return false;
            }
            layout.Add({out + done, take});
        }
        done += take;
    }
    if (!readTitlesTo(TitleSize)) {
        FilesCut();
        return false;
    }
    memory.LaidOut = layout.InOrder();
    memory.OffsetsRead = true;
    if (Memo != nullptr && !KnownConsecutive() && !Recalled) {
        // Laid out with nothing between the headwords: the first at 0 and no NUL but their own.
        const bool consecutive =
            memory.LaidOut && out[0] == 0 && CountNuls({memory.Titles.Data(), TitleSize}) == static_cast<size_t>(count);
        Memo->Remember(IndexPath, IndexVersion, TitleVersion, consecutive,
                       consecutive ? std::string_view(memory.Titles.Data(), TitleSize) : std::string_view());
        Recalled = consecutive;
    }
    return true;
}

bool DictionaryReader::KnownConsecutive() const
{
    if (!MemoAsked && Memo != nullptr && IndexVersion.Identity.Exists && TitleVersion.Identity.Exists) {
        MemoAsked = true;
        if (std::optional<LayoutVerdict> verdict = Memo->Recall(IndexPath, IndexVersion, TitleVersion)) {
            Recalled = verdict->Consecutive;
            if (Recalled && verdict->Sorted && verdict->Sorted->EntryCount() == m_entryCount) {
                Sorted = std::move(verdict->Sorted);
            }
        }
    }
    return Recalled.value_or(false);
}

// The title file alone, for a search over titles known consecutive: the index is not read.
bool DictionaryReader::ReadConsecutiveTitles(TitleMemory &memory) const
{
    if (Cut || !TitleFile) {
        return false;
    }
    if (!Reserve(memory.Titles, TitleSize) ||
        ReadAt(TitleFile.Get(), memory.Titles.Data(), TitleSize, 0) != static_cast<int64_t>(TitleSize)) {
        FilesCut();
        return false;
    }
    memory.LaidOut = true;
    memory.Consecutive = true;
    memory.OffsetsRead = false;
    memory.Samples = {};
    return true;
}

bool DictionaryReader::LoadResident() const
{
    if (!Resident) {
        auto memory = std::make_unique<TitleMemory>();
        if (!ReadTitles(*memory)) {
            return false;
        }
        Resident = std::move(memory);
        Sorted.reset(); // searches now go over the titles kept
        if (Resident->LaidOut) {
            ResidentCounts = SampleByteCounts({Resident->Titles.Data(), TitleSize});
        }
    }
    return !Cut;
}

bool DictionaryReader::LoadRecords() const
{
    if (!Records && !Cut && IndexFile && m_entryCount > 0) {
        const size_t size = static_cast<size_t>(m_entryCount) * kIndexRecordSize;
        PageBuffer records(size);
        if (!records || ReadAt(IndexFile.Get(), records.Data(), size, 0) != static_cast<int64_t>(size)) {
            FilesCut();
            return false;
        }
        Records = std::move(records);
    }
    return static_cast<bool>(Records);
}

IndexRecord DictionaryReader::Record(int32_t entry) const
{
    if (entry < 0 || entry >= m_entryCount) {
        return {};
    }
    // The explanations a window shows are a few of each dictionary: their records are read one
    // at a time, and the whole index (12 bytes an entry, 12 MB for twenty full dictionaries) only
    // for a reader that reads many (an export).
    if (!Records && !Cut && IndexFile && SingleRecordReads < kSingleRecordReads) {
        ++SingleRecordReads;
        unsigned char record[kIndexRecordSize];
        if (ReadAt(IndexFile.Get(), reinterpret_cast<char *>(record), kIndexRecordSize,
                   static_cast<int64_t>(entry) * static_cast<int64_t>(kIndexRecordSize)) !=
            static_cast<int64_t>(kIndexRecordSize)) {
            FilesCut();
            return {};
        }
        return DecodeRecord(record);
    }
    if (!LoadRecords()) {
        return {};
    }
    return DecodeRecord(reinterpret_cast<const unsigned char *>(Records.Data()) +
                        static_cast<size_t>(entry) * kIndexRecordSize);
}

// The headword of an entry in range, from titles and offsets in memory.
std::string_view DictionaryReader::Headword(const TitleMemory &memory, int32_t entry) const
{
    const int64_t offset =
        memory.OffsetsRead ? memory.OffsetData()[entry]
                           : static_cast<int64_t>(ConsecutiveTitleStart({memory.Titles.Data(), TitleSize},
                                                                        memory.Samples, static_cast<size_t>(entry)));
    if (offset < 0 || static_cast<size_t>(offset) >= TitleSize) {
        return {};
    }
    const char *start = memory.Titles.Data() + offset;
    const size_t available = TitleSize - static_cast<size_t>(offset);
    const void *nul = std::memchr(start, 0, available);
    return {start, nul ? static_cast<size_t>(static_cast<const char *>(nul) - start) : available};
}

std::string_view DictionaryReader::TitleView(int32_t entry) const
{
    if (!m_open || entry < 0 || entry >= m_entryCount) {
        return {};
    }
    // A first search's hits were copied out of its memory: no need to read the title file again.
    // Hits are mostly asked for in their order: the one after the last is tried first.
    if (!Resident && !Kept.empty()) {
        auto kept = Kept.begin() + static_cast<std::ptrdiff_t>(std::min(KeptNext, Kept.size() - 1));
        if (kept->Entry != entry) {
            kept = std::lower_bound(Kept.begin(), Kept.end(), entry,
                                    [](const KeptHeadword &k, int32_t e) { return k.Entry < e; });
        }
        if (kept != Kept.end() && kept->Entry == entry) {
            KeptNext = static_cast<size_t>(kept - Kept.begin()) + 1;
            return std::string_view(KeptBytes).substr(kept->Start, kept->Length);
        }
    }
    if (!LoadResident()) {
        return {};
    }
    return Headword(*Resident, entry);
}

std::string DictionaryReader::GetTitle(int32_t entry) const
{
    return std::string(TitleView(entry));
}

std::string DictionaryReader::GetContent(int32_t entry) const
{
    if (!ContentFile || entry < 0 || entry >= m_entryCount) {
        return {};
    }
    const IndexRecord record = Record(entry);
    if (record.ContentOffset < 0) {
        return {};
    }
    std::string text(record.ContentLength, '\0');
    const int64_t read = ReadAt(ContentFile.Get(), text.data(), text.size(), record.ContentOffset);
    text.resize(read < 0 ? 0 : static_cast<size_t>(read));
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

// Three stat calls: cheap enough for the owner to ask before every use.
bool DictionaryReader::FilesChanged() const
{
    return Cut || Refused || IdentityOf(IndexPath) != IndexSeen || IdentityOf(TitlePath) != TitleSeen ||
           IdentityOf(ContentPath) != ContentSeen;
}

int32_t DictionaryReader::FindFirst(std::string_view pattern, uint8_t mode)
{
    if (!m_open) {
        return kNotOpen;
    }
    Mode = mode;
    Pattern.assign(pattern.substr(0, std::min(pattern.size(), pattern.find('\0'))));
    Cursor = 0;
    NextHit = 0;
    Hits.clear();
    HitStarts.clear();
    EveryEntry = Pattern.empty() && Mode != kModeExact && Mode <= kModeInclude;
    if (EveryEntry || Mode > kModeInclude || m_entryCount == 0) {
        return FindNextFromCursor();
    }
    if (Resident || ++Searches > 1) {
        // A reader searched more than once keeps what it reads.
        if (!LoadResident()) {
            return kNotOpen;
        }
        CollectHits(*Resident, ResidentCounts, true);
    } else {
        // Titles known consecutive need no index, but for a pattern compared without case (whose
        // folded copy of the headwords is made entry by entry).
        const bool consecutive = !HasCasedLetterBeyondAscii(Pattern) && KnownConsecutive();
        // The hits are found among the sorted headwords, or for include among the entries of
        // one of the pattern's characters, when the memo keeps them whole: neither the titles
        // nor the index are read.
        const bool sortable = consecutive && Mode <= kModeInclude && SortedHeadwords::Answers(Pattern, Mode);
        const bool found = sortable && FindSorted();
        Sorted.reset(); // a reader searches its first time once
        if (found) {
            return FindNextFromCursor();
        }
        if (!(consecutive ? ReadConsecutiveTitles(Scratch) : ReadTitles(Scratch))) {
            return kNotOpen;
        }
        CollectHits(Scratch, Scratch.LaidOut ? SampleByteCounts({Scratch.Titles.Data(), TitleSize}) : ByteCounts{},
                    false);
        KeepHitHeadwords(Scratch);
        if (sortable && Memo != nullptr && Memo->KeepsSorted()) {
            // The sorted headwords were missing or found damaged: made again from these titles.
            Memo->Remember(IndexPath, IndexVersion, TitleVersion, true, {Scratch.Titles.Data(), TitleSize});
        }
    }
    return FindNextFromCursor();
}

int32_t DictionaryReader::FindNext()
{
    if (!m_open) {
        return kNotOpen;
    }
    if (Cursor < m_entryCount) {
        ++Cursor;
    }
    return FindNextFromCursor();
}

// The first hit at or after the cursor.
int32_t DictionaryReader::FindNextFromCursor()
{
    if (EveryEntry) {
        return Cursor < m_entryCount ? Cursor : kNoMatch;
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

// The headwords with their cased letters beyond ASCII upper-cased (FoldCase), laid out as an
// import lays out a title file, with their offsets; or, when folding changes no headword (a
// dictionary of Chinese, or of letters stored in upper case), no copy: the titles themselves
// compare so.
struct DictionaryReader::CaselessTitles
{
    bool Same = true;
    std::string Titles;
    std::vector<int32_t> Offsets;
    ByteCounts Counts{};
};

std::unique_ptr<DictionaryReader::CaselessTitles> DictionaryReader::FoldTitles(const TitleMemory &memory) const
{
    auto folded = std::make_unique<CaselessTitles>();
    bool changes = false;
    if (memory.LaidOut) {
        changes = FoldCaseChanges({memory.Titles.Data(), TitleSize}); // the bytes between headwords too
    } else {
        for (int32_t entry = 0; entry < m_entryCount && !changes; ++entry) {
            changes = FoldCaseChanges(Headword(memory, entry));
        }
    }
    if (!changes) {
        return folded;
    }
    std::string buffer;
    folded->Offsets.reserve(static_cast<size_t>(m_entryCount));
    for (int32_t entry = 0; entry < m_entryCount; ++entry) {
        const std::string_view headword = FoldCaseBeyondAscii(Headword(memory, entry), buffer);
        if (folded->Titles.size() + headword.size() >= static_cast<size_t>(INT32_MAX)) {
            return nullptr; // past what an offset holds: entry by entry instead
        }
        folded->Offsets.push_back(static_cast<int32_t>(folded->Titles.size()));
        folded->Titles += headword;
        folded->Titles += '\0';
    }
    folded->Same = false;
    folded->Counts = SampleByteCounts(folded->Titles);
    return folded;
}

// Every hit of the run, in entry order: over the whole title file at once when the headwords are
// laid out in entry order, else entry by entry (a damaged dictionary, or one written by another
// program) with the plain rule. A pattern holding a cased letter beyond ASCII is searched over
// the headwords folded alike; in the reader's own memory they are folded once and kept.
void DictionaryReader::CollectHits(TitleMemory &memory, const ByteCounts &counts, bool resident)
{
    HeadwordRule rule(Pattern, Mode);
    if (memory.Consecutive && !rule.Caseless()) {
        FindInConsecutiveTitles({memory.Titles.Data(), TitleSize}, m_entryCount, rule.Pattern(), Mode, counts, Hits,
                                HitStarts);
        return;
    }
    if (!memory.OffsetsRead) {
        // Consecutive titles searched without case: the folded copy is made entry by entry.
        const auto count = static_cast<size_t>(m_entryCount);
        if (!Reserve(memory.Offsets, std::max<size_t>(count, 1) * sizeof(int32_t))) {
            return;
        }
        auto *out = reinterpret_cast<int32_t *>(memory.Offsets.Data());
        if (TitleStarts({memory.Titles.Data(), TitleSize}, {out, count}) != count) {
            return; // not as the verdict said: no hit
        }
        memory.OffsetsRead = true;
    }
    const CaselessTitles *folded = nullptr;
    std::unique_ptr<CaselessTitles> made;
    if (rule.Caseless()) {
        static const CaselessTitles kSame;
        folded = TitlesFoldUnchanged ? &kSame : resident ? ResidentCaseless.get() : nullptr;
        if (folded == nullptr) {
            made = FoldTitles(memory);
            folded = made.get();
            TitlesFoldUnchanged = made && made->Same; // whichever memory the titles were read into
            if (resident && made && !made->Same) {
                ResidentCaseless = std::move(made);
            }
        }
    }
    const std::span<const int32_t> offsets(memory.OffsetData(), static_cast<size_t>(m_entryCount));
    if (folded != nullptr && !folded->Same) {
        FindInLaidOutTitles(folded->Titles, folded->Offsets, rule.Pattern(), Mode, folded->Counts, Hits);
    } else if (memory.LaidOut && (folded != nullptr || !rule.Caseless())) {
        // The titles compare as they are: the pattern holds no cased letter beyond ASCII, or
        // folding changes no headword.
        FindInLaidOutTitles({memory.Titles.Data(), TitleSize}, offsets, rule.Pattern(), Mode, counts, Hits);
    } else {
        for (int32_t entry = 0; entry < m_entryCount; ++entry) {
            if (rule.Matches(Headword(memory, entry))) {
                Hits.push_back(entry);
            }
        }
    }
}

// The hits of a first search from the sorted headwords, their headwords kept as a scan keeps
// them. False when none are kept, or what was read of them is damaged (they are then dropped).
bool DictionaryReader::FindSorted()
{
    if (!Sorted) {
        return false;
    }
    // One list for the first searches of every reader on a thread: taking fresh memory for each
    // of twenty dictionaries cost more page faults than the search.
    static thread_local std::vector<SortedHeadwords::Hit> found;
    found.clear();
    if (!Sorted->Find(Pattern, Mode, found)) {
        Sorted.reset();
        return false;
    }
    // In entry order: those of normal and exact come in byte order of their headwords (sorted as
    // numbers, entry above place), include's in entry order.
    static thread_local std::vector<uint64_t> order;
    order.clear();
    size_t bytes = 0;
    uint32_t largest = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        order.push_back(uint64_t(uint32_t(found[i].Entry)) << 32 | i);
        bytes += found[i].Headword.size();
        largest = std::max(largest, uint32_t(found[i].Entry));
    }
    // Entries are below 65,536 (no larger dictionary keeps sorted headwords): sorted by their low
    // byte, then their high byte, counting, where comparisons cost five times as much.
    if (Mode != kModeInclude && largest > 0xFFFF) {
        std::sort(order.begin(), order.end());
    } else if (Mode != kModeInclude && !std::is_sorted(order.begin(), order.end())) {
        static thread_local std::vector<uint64_t> sorted;
        sorted.resize(order.size());
        for (const int shift : {32, 40}) {
            std::array<uint32_t, 257> starts{};
            for (const uint64_t key : order) {
                ++starts[(key >> shift & 0xFF) + 1];
            }
            for (size_t b = 1; b < starts.size(); ++b) {
                starts[b] += starts[b - 1];
            }
            for (const uint64_t key : order) {
                sorted[starts[key >> shift & 0xFF]++] = key;
            }
            order.swap(sorted);
        }
    }
    Hits.reserve(found.size());
    Kept.reserve(found.size());
    KeptBytes.reserve(std::min(bytes, kCopyLimit));
    for (const uint64_t key : order) {
        const SortedHeadwords::Hit &hit = found[static_cast<uint32_t>(key)];
        Hits.push_back(hit.Entry);
        if (KeptBytes.size() < kCopyLimit) {
            Kept.push_back(
                {hit.Entry, static_cast<uint32_t>(KeptBytes.size()), static_cast<uint32_t>(hit.Headword.size())});
            KeptBytes += hit.Headword;
        }
    }
    found.clear(); // its headwords lie in the sorted headwords' memory
    return true;
}

void DictionaryReader::KeepHitHeadwords(const TitleMemory &memory)
{
    Kept.reserve(Hits.size());
    for (size_t i = 0; i < Hits.size() && KeptBytes.size() < kCopyLimit; ++i) {
        std::string_view headword;
        if (HitStarts.size() == Hits.size()) { // found by FindInConsecutiveTitles
            const std::string_view titles(memory.Titles.Data(), TitleSize);
            headword = titles.substr(HitStarts[i]);
            headword = headword.substr(0, headword.find('\0'));
        } else {
            headword = Headword(memory, Hits[i]);
        }
        Kept.push_back({Hits[i], static_cast<uint32_t>(KeptBytes.size()), static_cast<uint32_t>(headword.size())});
        KeptBytes += headword;
    }
}

} // namespace lexivo
