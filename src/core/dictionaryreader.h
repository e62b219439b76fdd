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
// DictionaryReader reads one dictionary: the index and the title file stay mapped read-only and the content
// file stays open for the reader's life. Readers share the files with each other
// (advisory shared locks); a writer takes exclusive locks, so the two never meet on one dictionary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

inline constexpr int32_t kMaxEntries = 50000;      // reader capacity: entries per dictionary
inline constexpr uint32_t kMaxContentLength = 65535; // width of ContentLength
inline constexpr size_t kIndexRecordSize = 12;

// Results of the match operations.
inline constexpr int32_t kNoMatch = -1; // no (further) match
inline constexpr int32_t kNotOpen = -2; // the dictionary is not open

// Search modes; any other value matches nothing.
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

class DictionaryReader
{
public:
    /// Opens the dictionary. Never fails: read IsOpen afterwards.
    DictionaryReader(std::string indexPath, std::string titlePath, std::string contentPath);
    ~DictionaryReader();
    DictionaryReader(const DictionaryReader &) = delete;
    DictionaryReader &operator=(const DictionaryReader &) = delete;

    /// Starts a match run. Returns the first matching entry in index order,
    /// kNoMatch when none matches, kNotOpen when the dictionary is not open.
    /// The pattern ends at its first NUL byte, as stored text does.
    int32_t FindFirst(std::string_view pattern, uint8_t mode);
    /// Continues the run: the next matching entry after the one last returned, kNoMatch at the
    /// end (and on every later call), kNotOpen when not open.
    int32_t FindNext();

    /// Headword of an entry: the bytes from its offset to the next NUL (or the end of the title
    /// file). Empty for an entry number out of range, a damaged record or a reader not open.
    std::string GetTitle(int32_t entry) const;
    /// The same without a copy; valid while the reader lives.
    std::string_view TitleView(int32_t entry) const;
    /// Explanation of an entry with every "</P>" turned into CR LF CR LF, ending at a NUL within
    /// its length. Empty when it cannot be read; short when the content file ends early.
    std::string GetContent(int32_t entry) const;

    void GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const;

    /// True when the files at the reader's paths are no longer the ones it opened as they were
    /// then: replaced, grown, shrunk or removed (or, for a reader not open, now openable). The
    /// owner then builds a new reader; this one stays safe to use meanwhile.
    bool FilesChanged() const;

    /// The decoded index record of an entry (zeroes out of range).
    IndexRecord Record(int32_t entry) const;

    /// Index loaded and title file mapped.
    bool IsOpen() const { return m_open; }
    /// Records loaded, at most kMaxEntries.
    int32_t EntryCount() const { return m_entryCount; }

private:
    void OpenFiles();
    void LoadIndex();
    void MapTitleFile();
    void OpenContentFile();
    void CloseTitleFile();
    void CloseContentFile();
    int32_t ScanFromCursor();
    bool Matches(int32_t entry) const;
    int32_t ScanAscending();
    void CollectHits();
    void PrepareNeedle();
    int32_t EntryAtOrBefore(int32_t from, size_t position) const;
    bool OffsetsAscending();
    int32_t TitleOffsetOf(int32_t entry) const;

    std::string IndexPath;
    std::string TitlePath;
    std::string ContentPath;
    int IndexFile = -1;
    const unsigned char *Records = nullptr; // the mapped index: EntryCount * 12 bytes, as stored
    size_t RecordsSize = 0;
    std::string Pattern;
    uint8_t Mode = 0;
    int32_t Cursor = 0;
    int TitleFile = -1;
    const char *TitleData = nullptr; // the mapped title file
    size_t TitleSize = 0;
    int ContentFile = -1;
    bool IndexLoaded = false;
    std::string Needle;               // what a run over the whole title file looks for
    std::vector<int32_t> Hits;        // every hit of the run, when the whole file is searched
    size_t NextHit = 0;               // the first hit not yet handed out
    bool HitsReady = false;
    size_t FilterFirst = 0; // the needle's two rarest byte positions
    size_t FilterSecond = 0;
    std::vector<uint32_t> ByteCounts; // sampled byte frequencies of the title file
    std::vector<uint32_t> Offsets;    // the entries' title offsets, packed, once searched twice
    int Runs = 0;                     // whole-file runs so far
    size_t OffsetOf(int32_t entry) const
    {
        return Offsets.empty() ? static_cast<size_t>(TitleOffsetOf(entry)) : Offsets[static_cast<size_t>(entry)];
    }
    bool m_open = false;
    int32_t m_entryCount = 0;
    int LayoutChecked = 0; // 0 not yet, 1 offsets strictly ascending and separated, -1 not
};

} // namespace lexivo
