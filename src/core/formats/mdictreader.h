// SPDX-License-Identifier: MIT
// An MDict dictionary as one more reader behind the shelf: the .mdx read in place, its keys the
// headwords (in file order, entry i is key i), its records the explanations, and the .mdd files
// beside it ("name.mdd", "name.1.mdd", "name.2.mdd", …) its pictures, sounds and style sheets.
//
// Headwords are held as stored bytes (GB18030, converted once from the file's encoding) laid out
// one after another with a NUL each, and once more upper-cased the way the search box upper-cases
// a query (ASCII a-z to A-Z). The three headword modes compare the query with the upper-cased
// keys by the reader's own rules (store/headwordscan.h), so "apple" in a dictionary is found by
// the query APPLE, Apple or apple alike; the result list shows the keys as stored.
//
// GetContent gives the entry's text with tags, styles and scripts removed (for the full-text
// index, printing, saving and `show`); Html gives the HTML as the author laid it out. A record
// that is "@@@LINK=other key" stands for that key's record: followed up to kMdictMaxLinks times.
#pragma once

#include "formats/mdictfile.h"
#include "formats/mdictkeyindex.h"
#include "store/dictionaryreader.h"
#include "store/fileutil.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lexivo {

/// Most "@@@LINK=" redirects followed from one entry.
inline constexpr int kMdictMaxLinks = 8;

class MdictReader : public DictionaryReader
{
public:
    /// Opens the .mdx and reads its keys. Never fails: read IsOpen and Problem afterwards.
    /// A snapshot (what Snapshot gave for this very file, kept in the cache folder by whoever
    /// opens) spares reading and converting the keys; one that is damaged or does not fit the
    /// file is not used, and the keys are read from the file.
    /// The snapshot is the bytes of snapshotFile from offset skip on.
    explicit MdictReader(std::string mdxPath, PageBuffer snapshotFile = {}, size_t skip = 0);
    /// Opens the .mdx with what the cache file keeps of it: the stamp, the snapshot, then the key
    /// index (KeyIndex). When that file begins with this stamp and its index is whole, nothing
    /// more is read at first: normal and exact searches read the index, and the snapshot is read
    /// (or, damaged, the keys of the file) only when something needs every headword or a record.
    /// Else the keys come from the snapshot or the file at once, and FromSnapshot is false: the
    /// cache file is to be written afresh. seen is the identity of the .mdx the stamp was made of.
    MdictReader(std::string mdxPath, const std::string &cacheFile, std::string_view stamp, FileIdentity seen);
    ~MdictReader() override;

    /// Why the dictionary is not open (a sentence naming the file); empty when it is.
    const std::string &Problem() const { return m_problem; }

    int32_t FindFirst(std::string_view pattern, uint8_t mode) override;
    int32_t FindNext() override;
    std::string GetTitle(int32_t entry) const override;
    std::string_view TitleView(int32_t entry) const override;
    /// The entry's text, tags removed, paragraphs and line breaks as CR LF, stored bytes.
    std::string GetContent(int32_t entry) const override;
    /// The .mdx as the index path (derived indexes are named and stamped after it); no others.
    void GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const override;
    /// The .mdx (or a .mdd already opened) replaced, grown, shrunk or removed.
    bool FilesChanged() const override;

    /// The entry's HTML (UTF-8), links followed and the header's numbered styles applied.
    /// nullopt with problem set when it cannot be read.
    std::optional<std::string> Html(int32_t entry, std::string &problem) const;
    /// The bytes of a resource of the .mdd files, by the name an entry gives ("pic.png",
    /// "img/pic.png", "\img\pic.png"). nullopt with problem set when there is none.
    std::optional<std::string> Resource(std::string_view name, std::string &problem) const;
    /// The entry a key names exactly (letters as stored first, then without case); -1 for none.
    int32_t FindKey(std::string_view utf8Key) const;
    /// The header's title and description (UTF-8).
    std::string Title() const;

    /// The headwords as held here, with the records' places, checksummed: to open the same file
    /// again without reading its keys. Empty when not open.
    std::string Snapshot() const;
    /// The keys sorted as a search compares them (formats/mdictkeyindex.h), to be kept after the
    /// snapshot. Empty when not open.
    std::string KeyIndex() const;
    /// The keys came from a snapshot (opened with a cache file: from a whole one, index and all).
    bool FromSnapshot() const { return m_fromSnapshot; }

    /// The .mdd files that belong to a .mdx, by name, in order: "name.mdd", then "name.1.mdd",
    /// "name.2.mdd", … up to the first number missing.
    static std::vector<std::string> ResourceFiles(const std::string &mdxPath);

private:
    std::string RawText(int32_t entry, std::string &problem) const;
    std::string ApplyStyles(std::string_view html) const;
    void OpenResources() const;
    /// Takes the headwords and record places of a snapshot; false (nothing taken) when it is
    /// damaged or not of this file.
    bool TakeSnapshot(PageBuffer file, size_t skip);
    /// Reads and converts every key of the .mdx; false with m_problem set when it cannot.
    bool ReadKeys();
    /// Finds the snapshot and the key index in the cache file; true when the index is whole.
    bool OpenKeyIndex(std::string_view stamp);
    /// Takes the snapshot of the cache file (m_snapshotAt, m_snapshotSize).
    bool TakeCachedSnapshot();
    /// Reads the headwords and the records' places the first time something needs them, when
    /// the reader opened over its key index. A reader that then finds its files unreadable
    /// closes, with the reason in Problem. Called from const members: the reader fills in what it
    /// left unread, the answers never change.
    void NeedKeys() const;
    /// The numbered styles of the header.
    void ReadStyles();

    std::string m_path;
    std::string m_problem;
    // The headwords come from a snapshot (kept here, the file open over its record places) or
    // from the file's keys (kept in the two below).
    PageBuffer m_snapshot;
    std::string m_keyText;             // the headwords, then the same upper-cased
    std::vector<int32_t> m_ownOffsets; // where each headword starts in both halves
    std::unique_ptr<MdictFile> m_mdx;
    std::string_view m_titles;          // stored bytes, a NUL after each
    std::string_view m_upper;           // the same upper-cased
    std::span<const int32_t> m_offsets; // where each headword starts in both
    ByteCounts m_counts{};
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> m_styles; // number, begin, end
    bool m_fromSnapshot = false;
    // Opened over the key index: the cache file, where its snapshot lies, the identity of the
    // .mdx the cache was made from, and the headwords of the hits found so far.
    std::string m_cacheFile;
    uint64_t m_snapshotAt = 0;
    uint64_t m_snapshotSize = 0;
    uint64_t m_snapshotCount = 0;
    FileIdentity m_seen;
    MdictKeyIndex m_index;
    bool m_indexDamaged = false;
    bool m_keysRead = true; // false while only the key index is read
    std::unordered_map<int32_t, std::string_view> m_hitTitles;
    mutable bool m_resourcesOpened = false;
    mutable std::vector<std::unique_ptr<MdictFile>> m_resources;
    mutable std::vector<std::string> m_resourceProblems;

    std::vector<int32_t> m_hits;
    size_t m_nextHit = 0;
};

} // namespace lexivo
