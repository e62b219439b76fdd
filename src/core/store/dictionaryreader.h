// SPDX-License-Identifier: MIT
// Dictionary data files and their reader.
//
// A dictionary is three files with no header:
//   index file   - packed 12-byte records, little endian:
//                    0  int32  TitleOffset    where the headword starts in the title file
//                    4  uint16 TitleLength    headword length (low 16 bits), never read back
//                    6  int32  ContentOffset  where the explanation starts in the content file
//                   10  uint16 ContentLength  explanation length, without its NUL
//   title file   - headwords, each followed by a NUL
//   content file - explanations, each followed by a NUL that ContentLength does not count
// Text is stored GBK/GB18030 bytes and is never converted here.
//
// DictionaryReader reads one dictionary. Its three files stay open under shared advisory locks for
// the reader's life, so that no import (which takes them exclusively) runs meanwhile; nothing is
// read when it opens. The headwords and the index come into memory on first use, read with
// pread, never mapped: another program may cut a file short at any moment (truncate, or an editor
// saving in place), and a mapped page past the new end would kill the process on access. A file
// found shorter than it was at the open leaves the reader not open; FilesChanged tells the owner
// to build a new reader, which sees the files as they are then.
//
// Errors: nothing here throws. A reader that cannot open its files is not open (IsOpen); reads of
// entries that cannot be read give empty text; match runs answer kNotOpen or kNoMatch.
#pragma once

#include "store/fileutil.h"
#include "store/headwordscan.h"
#include "store/sortedheadwords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

inline constexpr int32_t kMaxEntries = 50000;        // reader capacity: entries per dictionary
inline constexpr uint32_t kMaxContentLength = 65535; // width of ContentLength
inline constexpr size_t kIndexRecordSize = 12;

// Results of the match operations.
inline constexpr int32_t kNoMatch = -1; // no (further) match
inline constexpr int32_t kNotOpen = -2; // the dictionary is not open

// Search modes; any other value matches nothing. Bytes compare as they are, but for the cased
// letters beyond ASCII, which compare without case (HeadwordRule, headwordscan.h).
inline constexpr uint8_t kModeNormal = 0;  // headword begins with the pattern
inline constexpr uint8_t kModeExact = 1;   // headword equals the pattern
inline constexpr uint8_t kModeInclude = 2; // pattern occurs in the headword, at a character boundary

struct IndexRecord
{
    int32_t TitleOffset = 0;
    uint16_t TitleLength = 0;
    int32_t ContentOffset = 0;
    uint16_t ContentLength = 0;
};

/// Encodes a record into its 12 stored bytes.
void EncodeRecord(const IndexRecord &record, unsigned char out[kIndexRecordSize]);
/// Decodes 12 stored bytes.
IndexRecord DecodeRecord(const unsigned char in[kIndexRecordSize]);

/// What a layout memo keeps for one version of a dictionary's index and title files: whether the
/// title file holds the headwords one right after another in entry order, nothing between (as the
/// import writes them), so that a search can find its hits without reading the index; and for
/// such titles, their headwords sorted (sortedheadwords.h), so that a search for the headwords
/// that begin with a pattern or equal it reads neither.
struct LayoutVerdict
{
    bool Consecutive = false;
    std::unique_ptr<SortedHeadwords> Sorted; // nullptr: none kept
};

/// Keeps layout verdicts between processes. A verdict is only ever recalled for the very versions
/// of the files it was made for.
class LayoutMemo
{
public:
    virtual ~LayoutMemo() = default;
    /// The verdict kept for these versions of the files; nullopt when none is kept for them.
    virtual std::optional<LayoutVerdict> Recall(const std::string &indexPath, const FileVersion &index,
                                                const FileVersion &title) = 0;
    /// Keeps a verdict; with consecutive titles, the titles themselves are given, for the sorted
    /// headwords.
    virtual void Remember(const std::string &indexPath, const FileVersion &index, const FileVersion &title,
                          bool consecutive, std::string_view titles) = 0;
    /// Whether Remember keeps sorted headwords with a verdict of consecutive titles: a first search
    /// then makes them again when it finds them missing or damaged.
    virtual bool KeepsSorted() const { return true; }
};

class DictionaryReader
{
public:
    /// Opens the dictionary. Never fails: read IsOpen afterwards. A memo, when given, must
    /// outlive the reader.
    DictionaryReader(std::string indexPath, std::string titlePath, std::string contentPath, LayoutMemo *memo = nullptr);
    virtual ~DictionaryReader();
    DictionaryReader(const DictionaryReader &) = delete;
    DictionaryReader &operator=(const DictionaryReader &) = delete;

    /// Starts a match run. Returns the first matching entry in index order,
    /// kNoMatch when none matches, kNotOpen when the dictionary is not open.
    /// The pattern ends at its first NUL byte, as stored text does.
    virtual int32_t FindFirst(std::string_view pattern, uint8_t mode);
    /// Continues the run: the next matching entry after the one last returned, kNoMatch at the
    /// end (and on every later call), kNotOpen when not open.
    virtual int32_t FindNext();

    /// Headword of an entry: the bytes from its offset to the next NUL (or the end of the title
    /// file). Empty for an entry number out of range, a damaged record or a reader not open.
    virtual std::string GetTitle(int32_t entry) const;
    /// The same without a copy; valid while the reader lives.
    virtual std::string_view TitleView(int32_t entry) const;
    /// Explanation of an entry with every "</P>" turned into CR LF CR LF, ending at a NUL within
    /// its length. Empty when it cannot be read; short when the content file ends early.
    virtual std::string GetContent(int32_t entry) const;

    virtual void GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const;

    /// True when the files at the reader's paths are no longer the ones it opened as they were
    /// then: replaced, grown, shrunk, removed or newly there (device, inode and size are compared;
    /// three stat calls), when a writer held one of them at the open, or when the reader found
    /// one cut. The owner then builds a new reader; this one stays safe to use meanwhile.
    virtual bool FilesChanged() const;

    /// The decoded index record of an entry (zeroes out of range, and when the index cannot be read).
    IndexRecord Record(int32_t entry) const;

    /// Index and title file open and regular, the title file not empty, and neither found cut.
    bool IsOpen() const { return m_open; }
    /// Records in the index, at most kMaxEntries (0 once the files were found cut). A reader of
    /// another kind counts its own entries, past kMaxEntries when it holds more.
    int32_t EntryCount() const { return m_entryCount; }

protected:
    /// For readers of dictionaries of other kinds, read in place (formats/mdictreader.h): no file
    /// is opened here, the subclass answers every virtual operation and sets SetOpen.
    struct OtherKind
    {
    };
    explicit DictionaryReader(OtherKind);
    void SetOpen(bool open, int32_t entries)
    {
        m_open = open;
        m_entryCount = open ? entries : 0;
    }

private:
    struct TitleMemory;    // titles and packed offsets in memory: the reader's own, or a first search's
    struct CaselessTitles; // the headwords as a search for a cased letter beyond ASCII compares them
    void OpenFiles();
    bool ReadTitles(TitleMemory &memory) const;
    bool LoadResident() const;
    bool LoadRecords() const;
    void FilesCut() const;
    bool ReadConsecutiveTitles(TitleMemory &memory) const;
    bool KnownConsecutive() const;
    void CollectHits(TitleMemory &memory, const ByteCounts &counts, bool resident);
    void KeepHitHeadwords(const TitleMemory &memory);
    bool FindSorted();
    std::unique_ptr<CaselessTitles> FoldTitles(const TitleMemory &memory) const;
    int32_t FindNextFromCursor();
    std::string_view Headword(const TitleMemory &memory, int32_t entry) const;

    std::string IndexPath;
    std::string TitlePath;
    std::string ContentPath;
    FileDescriptor IndexFile;
    FileDescriptor TitleFile;
    FileDescriptor ContentFile;
    // The files as they were when the reader opened them (or found them missing), for FilesChanged.
    FileIdentity IndexSeen;
    FileIdentity TitleSeen;
    FileIdentity ContentSeen;
    FileVersion IndexVersion; // of the files opened, for the layout memo
    FileVersion TitleVersion;
    LayoutMemo *Memo = nullptr;
    mutable std::optional<bool> Recalled;            // the memo's verdict, asked once
    mutable std::unique_ptr<SortedHeadwords> Sorted; // and the sorted headwords kept with it
    mutable bool MemoAsked = false;
    bool Refused = false; // a file was there but held by a writer: worth trying again
    size_t TitleSize = 0; // bytes of the title file when it was opened

    // What came into memory, each read once: the title file and the title offsets (for headwords,
    // and for every search after the first), and the whole index (for explanations).
    mutable std::unique_ptr<TitleMemory> Resident;
    // The headwords of a first search's hits, copied out of its memory before that memory goes to
    // the next dictionary's search (up to kCopyLimit bytes): a process that prints the hits of
    // twenty dictionaries reads none of them again. Sorted by entry; views stay valid while the
    // reader lives.
    struct KeptHeadword
    {
        int32_t Entry;
        uint32_t Start;
        uint32_t Length;
    };
    std::string KeptBytes;
    std::vector<KeptHeadword> Kept;
    mutable size_t KeptNext = 0;             // where TitleView looks first
    static thread_local TitleMemory Scratch; // the memory of the first searches on a thread
    mutable PageBuffer Records;              // the whole index, once many records were read
    mutable int SingleRecordReads = 0;
    mutable bool Cut = false;                         // a file was found shorter than at the open
    mutable ByteCounts ResidentCounts{};              // of the reader's own titles, when laid out in order
    std::unique_ptr<CaselessTitles> ResidentCaseless; // made from the reader's own titles at first need
    bool TitlesFoldUnchanged = false;                 // a search found that folding changes no headword

    // The match run: every hit is found by its first call and handed out one by one.
    std::string Pattern;
    uint8_t Mode = 0;
    int32_t Cursor = 0;
    bool EveryEntry = false;         // the empty pattern in normal or include mode
    std::vector<int32_t> Hits;       // entry order
    std::vector<uint32_t> HitStarts; // where each hit's headword starts, in a search over consecutive titles
    size_t NextHit = 0;              // the first hit not yet handed out
    int Searches = 0;
    mutable bool m_open = false;
    mutable int32_t m_entryCount = 0;
};

} // namespace lexivo
