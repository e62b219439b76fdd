// SPDX-License-Identifier: MIT
#include "search/fulltext.h"

#include "language/fold.h"
#include "search/derived.h"
#include "search/fulltextfile.h"
#include "store/dictionaryreader.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "store/messages.h"
#include "store/taggedtext.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

namespace {

// Characters of a headword, for the order within a group.
uint32_t CharacterCount(std::string_view text)
{
    uint32_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += CharLength(text.data() + pos, text.size() - pos)) {
        ++count;
    }
    return count;
}

// The row code of an entry in the index: the order code of its headword's weight (frequency.h), its
// headword length in characters and its entry number, most significant first. The index holds its
// rows in code order, which is the order a group is shown in (the common word first, then the
// shorter headword), and a search reads no more rows than it lists.
constexpr uint32_t kMaxLength = 0xFFFFF;
constexpr int kEntryBits = 16;
constexpr int kOrderShift = kEntryBits + 20;
constexpr uint32_t kMaxCode = (uint32_t{1} << (62 - kOrderShift)) - 1;
static_assert(kMaxEntries <= 1 << kEntryBits);

int64_t RowOf(std::string_view title, int32_t entry, const WeightCodes &codes)
{
    return static_cast<int64_t>(std::min(codes.Code(title), kMaxCode)) << kOrderShift |
           static_cast<int64_t>(std::min(CharacterCount(title), kMaxLength)) << kEntryBits | entry;
}

int32_t EntryOf(int64_t row)
{
    return static_cast<int32_t>(row & ((1 << kEntryBits) - 1));
}

// Where a hit stands among all: group, weight code and headword length (the row code above its
// entry number), slot, entry.
struct RankKey
{
    MatchGroup Group = MatchGroup::ExactSense;
    int64_t Order = 0;
    int32_t Slot = 0;
    int32_t Entry = 0;

    RankKey() = default;
    RankKey(MatchGroup group, int64_t row, int32_t slot)
        : Group(group), Order(row >> kEntryBits), Slot(slot), Entry(EntryOf(row))
    {
    }
    auto operator<=>(const RankKey &) const = default;
};

/// How the index spells a token of FullTextQuery's phrases: a sense marker ("=w", "^w", "$w") after
/// its word, behind a NUL that no text holds ("w\0="), so that a word's markers lie beside it in
/// the index and are read with it.
std::string IndexSpelling(std::string_view token)
{
    if (token.size() > 1 && (token[0] == '=' || token[0] == '^' || token[0] == '$')) {
        std::string spelt(token.substr(1));
        spelt += '\0';
        spelt += token[0];
        return spelt;
    }
    return std::string(token);
}

/// Adds the tokens of one text to the index: its words and gaps, each on a position of its own,
/// and on the same position as a sense's words the markers the ordering looks for: "=w" on a sense
/// of the one word w, "^w" on the first and "$w" on the last word of a longer sense.
void AddTokens(FullTextFileWriter &writer, const std::vector<TextToken> &tokens, std::string &marked)
{
    for (const TextToken &token : tokens) {
        writer.AddToken(token.Text, false, token.kind == TextToken::Kind::Word);
        auto marker = [&](char mark) {
            marked.assign(token.Text);
            marked += '\0';
            marked += mark;
            writer.AddToken(marked, true, false);
        };
        if (token.SenseFirst && token.SenseLast) {
            marker('=');
        } else {
            if (token.SenseFirst) {
                marker('^');
            }
            if (token.SenseLast) {
                marker('$');
            }
        }
    }
}

/// Whether the file at path is still the version an index was read from: one written in place or
/// replaced since is read again (and checked again) before it is searched.
bool StillThere(const std::string &path, const FileVersion &version)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && static_cast<dev_t>(st.st_dev) == version.Identity.Device &&
           static_cast<ino_t>(st.st_ino) == version.Identity.Inode &&
           static_cast<int64_t>(st.st_size) == version.Identity.Size &&
           static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == version.ModifiedNs &&
           static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec == version.ChangedNs;
}

} // namespace

// ---- One slot's index --------------------------------------------------------------------------

struct FullTextIndexes::SlotIndex
{
    std::string DictionaryIndexPath;
    SourceStamp Stamp;
    uint64_t TablesStamp = 0; // of the frequency tables its order codes come from
    int32_t Entries = -1;
    std::unique_ptr<FullTextFile> File; // empty: the dictionary is read entry by entry
    std::string FilePath;               // the file it was read from; empty for one held in memory
    // The headwords of the hits the last search listed from the index, by entry (views into File),
    // and the reader they were listed for.
    const DictionaryReader *ListedReader = nullptr;
    std::vector<std::pair<int32_t, std::string_view>> Listed;
};

namespace {

/// The index of a dictionary, laid out. The explanations are converted to UTF-8 many at a time
/// (entries joined by NULs, which no explanation holds).
std::string Build(const DictionaryReader &reader, const SourceStamp &stamp, uint64_t tablesStamp,
                  const WeightCodes &codes, const TextSplitter &splitter, const FullTextObserver &observer)
{
    const int32_t count = reader.EntryCount();
    std::vector<int64_t> rows(static_cast<size_t>(count));
    for (int32_t entry = 0; entry < count; ++entry) {
        rows[static_cast<size_t>(entry)] = RowOf(reader.TitleView(entry), entry, codes);
    }
    std::sort(rows.begin(), rows.end());
    FullTextFileWriter writer;
    std::vector<TextToken> tokens;
    std::string marked;
    constexpr size_t kBatch = 512;
    std::string batch;
    for (size_t first = 0; first < rows.size(); first += kBatch) {
        const size_t end = std::min(rows.size(), first + kBatch);
        batch.clear();
        for (size_t i = first; i < end; ++i) {
            batch += reader.GetContent(EntryOf(rows[i]));
            batch += '\0';
        }
        const std::string utf8 = ToUtf8(batch);
        size_t pos = 0;
        for (size_t i = first; i < end; ++i) {
            size_t stop = utf8.find('\0', pos);
            if (stop == std::string::npos) {
                stop = utf8.size();
            }
            writer.AddRow(rows[i], reader.TitleView(EntryOf(rows[i])));
            splitter.Split(std::string_view(utf8).substr(pos, stop - pos), tokens);
            AddTokens(writer, tokens, marked);
            pos = stop + 1;
        }
        if (observer.Progress) {
            observer.Progress(static_cast<int64_t>(end));
        }
    }
    return writer.Finish(stamp, tablesStamp);
}

/// Writes the index file through a temporary file renamed into place. False when it cannot be
/// written (nothing is left behind).
bool WriteIndexFile(const std::string &file, const std::string &bytes)
{
    if (PrepareDerivedFolder(std::filesystem::path(file).parent_path().string()) != DerivedFolderState::Usable) {
        return false;
    }
    SweepDerivedFolderOnce();
    AtomicFile out(file, LinkPolicy::Replace);
    return out.Open() && out.Write(bytes) && out.Commit();
}

/// The rows of an index holding a phrase in any of its forms, ascending; false when a block or a
/// posting list it needed failed its check.
bool PhraseRows(FullTextFile &file, const FullTextQuery::PhraseForms &forms, std::vector<uint32_t> &out)
{
    out.clear();
    std::vector<uint32_t> rows, joined;
    std::vector<const FullTextPostings *> lists;
    std::vector<size_t> at;
    for (const auto &form : forms) {
        lists.assign(form.size(), nullptr);
        for (size_t i = 0; i < form.size(); ++i) {
            if (!file.Find(IndexSpelling(form[i]), form.size() > 1, lists[i])) {
                return false;
            }
        }
        rows.clear();
        if (form.size() == 1) {
            rows = lists[0]->Rows;
        } else {
            // The rows of the rarest token, then those holding every token with the tokens in a row.
            size_t rarest = 0;
            for (size_t i = 1; i < lists.size(); ++i) {
                if (lists[i]->Rows.size() < lists[rarest]->Rows.size()) {
                    rarest = i;
                }
            }
            at.assign(lists.size(), 0);
            for (const uint32_t row : lists[rarest]->Rows) {
                bool every = true;
                for (size_t i = 0; i < lists.size() && every; ++i) {
                    const auto &r = lists[i]->Rows;
                    at[i] = static_cast<size_t>(
                        std::lower_bound(r.begin() + static_cast<ptrdiff_t>(at[i]), r.end(), row) - r.begin());
                    every = at[i] < r.size() && r[at[i]] == row;
                }
                if (!every) {
                    continue;
                }
                auto positions = [&](size_t i) {
                    const FullTextPostings &p = *lists[i];
                    return std::span<const uint32_t>(p.Positions.data() + p.PositionStart[at[i]],
                                                     p.PositionStart[at[i] + 1] - p.PositionStart[at[i]]);
                };
                const std::span<const uint32_t> starts = positions(0);
                const bool follows = std::any_of(starts.begin(), starts.end(), [&](uint32_t start) {
                    for (size_t i = 1; i < lists.size(); ++i) {
                        const std::span<const uint32_t> here = positions(i);
                        if (!std::binary_search(here.begin(), here.end(), start + static_cast<uint32_t>(i))) {
                            return false;
                        }
                    }
                    return true;
                });
                if (follows) {
                    rows.push_back(row);
                }
            }
        }
        joined.clear();
        std::set_union(out.begin(), out.end(), rows.begin(), rows.end(), std::back_inserter(joined));
        out.swap(joined);
    }
    return true;
}

/// The hits of one group in one slot, best first: rows of the index (held in the order within a
/// group), or row codes found by reading every entry.
class GroupStream
{
public:
    GroupStream(int32_t slot, MatchGroup group) : m_slot(slot), m_group(group) {}

    /// Reads these rows of the index, ascending; false when the first fails its check.
    bool Use(FullTextFile &file, std::vector<uint32_t> rows, int32_t entries)
    {
        m_file = &file;
        m_entries = entries;
        m_rows = std::move(rows);
        m_next = 0;
        m_readAhead = 16;
        return Next();
    }

    /// Reads a list of row codes, ascending, instead.
    void Use(std::vector<int64_t> codes)
    {
        m_file = nullptr;
        m_codes = std::move(codes);
        m_next = 0;
        Next();
    }

    /// Moves to the next hit; false when the index fails a check or names an entry the dictionary
    /// does not have (At() is then false too).
    bool Next()
    {
        m_at = false;
        int64_t code = 0;
        m_title = {};
        if (m_file != nullptr) {
            if (m_next == m_rows.size()) {
                return true;
            }
            // A row not read yet: the blocks of the rows coming next are read with it, twice as many
            // at each read.
            const std::span<const uint32_t> ahead(m_rows.data() + m_next,
                                                  std::min(m_rows.size() - m_next, m_readAhead));
            if (!m_file->Row(m_rows[m_next++], code, m_title, ahead, &m_readAhead) || code < 0 ||
                EntryOf(code) >= m_entries) {
                return false;
            }
        } else if (m_next < m_codes.size()) {
            code = m_codes[m_next++];
        } else {
            return true;
        }
        m_key = RankKey(m_group, code, m_slot);
        m_at = true;
        return true;
    }

    bool At() const { return m_at; }
    const RankKey &CurrentKey() const { return m_key; }
    int32_t Slot() const { return m_slot; }
    MatchGroup Group() const { return m_group; }
    bool FromIndex() const { return m_file != nullptr; }
    /// Hits from the current one on.
    size_t Remaining() const
    {
        const size_t size = m_file != nullptr ? m_rows.size() : m_codes.size();
        return size - m_next + (m_at ? 1 : 0);
    }
    /// The current hit's headword, as the index holds it.
    std::string_view Title() const { return m_title; }

private:
    int32_t m_slot;
    MatchGroup m_group;
    int32_t m_entries = 0;
    FullTextFile *m_file = nullptr;
    std::vector<uint32_t> m_rows;
    std::vector<int64_t> m_codes;
    size_t m_next = 0;
    size_t m_readAhead = 16;
    bool m_at = false;
    RankKey m_key;
    std::string_view m_title;
};

std::vector<uint32_t> Without(const std::vector<uint32_t> &rows, const std::vector<uint32_t> &taken)
{
    std::vector<uint32_t> out;
    std::set_difference(rows.begin(), rows.end(), taken.begin(), taken.end(), std::back_inserter(out));
    return out;
}

} // namespace

FullTextIndexes::FullTextIndexes(FrequencyTableFiles *tables) : m_tables(tables) {}
FullTextIndexes::~FullTextIndexes() = default;

std::string FullTextIndexes::IndexFile(const std::string &dictionaryIndexPath)
{
    return DerivedPath(dictionaryIndexPath, "fulltext", ".idx");
}

TextSplitter &FullTextIndexes::Splitter()
{
    if (!m_splitter) {
        m_splitter = std::make_unique<TextSplitter>();
    }
    return *m_splitter;
}

const WeightCodes &FullTextIndexes::Codes()
{
    static const WeightCodes none;
    if (m_tables == nullptr) {
        return none;
    }
    m_tables->Refresh(); // the tables of the stamp the index records
    return m_tables->Codes();
}

uint64_t FullTextIndexes::TablesStamp() const
{
    return m_tables != nullptr ? m_tables->Stamp() : 0;
}

bool FullTextIndexes::Prepare(int32_t slot, DictionaryReader &reader)
{
    return Prepare(slot, reader, TablesStamp());
}

bool FullTextIndexes::Prepare(int32_t slot, DictionaryReader &reader, uint64_t tablesStamp)
{
    if (slot < 0 || slot >= kMaxSlots) {
        return false;
    }
    DictionaryPaths paths;
    reader.GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    const SourceStamp stamp = SourceStamp::Of(paths, kFullTextBuilderVersion);
    auto &current = m_slots[static_cast<size_t>(slot)];
    if (current && current->DictionaryIndexPath == paths.IndexPath && current->Stamp == stamp &&
        current->TablesStamp == tablesStamp && current->Entries == reader.EntryCount() &&
        (current->FilePath.empty() || StillThere(current->FilePath, current->File->Version()))) {
        return current->File != nullptr;
    }
    if (m_observer.BeforeOpen) {
        m_observer.BeforeOpen(slot);
    }
    current = std::make_unique<SlotIndex>();
    current->DictionaryIndexPath = paths.IndexPath;
    current->Stamp = stamp;
    current->TablesStamp = tablesStamp;
    current->Entries = reader.EntryCount();
    const std::string file = IndexFile(paths.IndexPath);
    const auto rows = static_cast<uint32_t>(current->Entries);
    current->File = FullTextFile::Open(file, stamp, tablesStamp, rows);
    if (current->File != nullptr) {
        current->FilePath = file;
        return true;
    }
    if (m_observer.Started) {
        m_observer.Started(slot, current->Entries);
    }
    std::string bytes = Build(reader, stamp, tablesStamp, Codes(), Splitter(), m_observer);
    if (WriteIndexFile(file, bytes)) {
        current->File = FullTextFile::Open(file, stamp, tablesStamp, rows);
        // An index of the earlier layout (an SQLite file) is not read again.
        std::error_code error;
        std::filesystem::remove(DerivedPath(paths.IndexPath, "fulltext", ".sqlite"), error);
    }
    if (current->File != nullptr) {
        current->FilePath = file;
    } else {
        // The cache folder cannot be written (or what was written cannot be read back): the
        // index lives in memory for this process.
        if (m_observer.Notice) {
            m_observer.Notice(msg::FullTextInMemory(file));
        }
        current->File = FullTextFile::FromBytes(std::move(bytes), stamp, tablesStamp, rows);
        if (current->File == nullptr && m_observer.Notice) {
            m_observer.Notice(std::string(msg::kFullTextScan));
        }
    }
    if (m_observer.Finished) {
        m_observer.Finished();
    }
    return current->File != nullptr;
}

void FullTextIndexes::Drop(int32_t slot)
{
    auto &current = m_slots[static_cast<size_t>(slot)];
    if (current) {
        const std::string file = IndexFile(current->DictionaryIndexPath);
        current.reset();
        std::error_code error;
        std::filesystem::remove(file, error);
    }
}

std::optional<std::string_view> FullTextIndexes::Listed(int32_t slot, const DictionaryReader *reader,
                                                        int32_t entry) const
{
    if (slot < 0 || slot >= kMaxSlots || reader == nullptr) {
        return std::nullopt;
    }
    const auto &current = m_slots[static_cast<size_t>(slot)];
    if (!current || current->ListedReader != reader) {
        return std::nullopt;
    }
    const auto found = std::lower_bound(current->Listed.begin(), current->Listed.end(), entry,
                                        [](const auto &listed, int32_t e) { return listed.first < e; });
    if (found == current->Listed.end() || found->first != entry) {
        return std::nullopt;
    }
    return found->second;
}

void FullTextIndexes::ForgetListed(int32_t slot)
{
    for (int32_t s = slot < 0 ? 0 : slot; s < (slot < 0 ? kMaxSlots : std::min(slot + 1, kMaxSlots)); ++s) {
        if (auto &current = m_slots[static_cast<size_t>(s)]) {
            current->ListedReader = nullptr;
            current->Listed.clear();
        }
    }
}

void FullTextIndexes::Scan(const DictionaryReader &reader, const FullTextQuery &query,
                           std::array<std::vector<int64_t>, 3> &groups)
{
    std::vector<TextToken> tokens;
    const WeightCodes &codes = Codes();
    for (auto &group : groups) {
        group.clear();
    }
    for (int32_t entry = 0; entry < reader.EntryCount(); ++entry) {
        Splitter().Split(ToUtf8(reader.GetContent(entry)), tokens, query.Folding);
        const MatchGroup group = MatchText(query, tokens);
        if (group != MatchGroup::None) {
            groups[static_cast<size_t>(group)].push_back(RowOf(reader.TitleView(entry), entry, codes));
        }
    }
    for (auto &group : groups) {
        std::sort(group.begin(), group.end());
    }
}

FullTextHits FullTextIndexes::Search(std::string_view storedQuery, bool fold, int64_t limit,
                                     const std::vector<int32_t> &slots, const ReaderLookup &readerOf,
                                     const BeforeDictionary &beforeEach)
{
    std::string utf8 = ToUtf8(storedQuery);
    // The first kMaxFullTextQueryChars characters: a character's first byte is no continuation byte.
    size_t characters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && characters++ == kMaxFullTextQueryChars) {
            utf8.resize(i);
            if (m_observer.Notice) {
                m_observer.Notice(msg::FullTextQueryCut(kMaxFullTextQueryChars));
            }
            break;
        }
    }
    const FullTextQuery query = ParseFullTextQuery(utf8, Splitter(), fold ? SharedHanFolding() : nullptr);
    if (query.Empty()) {
        return {};
    }
    // An index SQLite finds damaged while it is read is dropped and the search made again; an
    // index that fails a second time is not used: its dictionary is read entry by entry.
    std::vector<int32_t> failed;
    FullTextHits found;
    const uint64_t tablesStamp = TablesStamp();
    for (int attempt = 0; attempt < 2; ++attempt) {
        failed.clear();
        found = SearchOnce(query, limit > 0 ? static_cast<size_t>(limit) : SIZE_MAX, slots, readerOf, beforeEach,
                           tablesStamp, attempt == 1, failed);
        if (failed.empty()) {
            break;
        }
        for (int32_t slot : failed) {
            Drop(slot);
        }
    }
    return found;
}

FullTextHits FullTextIndexes::SearchOnce(const FullTextQuery &query, size_t limit, const std::vector<int32_t> &slots,
                                         const ReaderLookup &readerOf, const BeforeDictionary &beforeEach,
                                         uint64_t tablesStamp, bool lastAttempt, std::vector<int32_t> &failed)
{
    FullTextHits found;
    const std::vector<FullTextQuery::PhraseForms> parts = query.PartForms();
    const FullTextQuery::PhraseForms exact = query.ExactForms();
    const FullTextQuery::PhraseForms begins = query.BeginsForms();
    constexpr std::array<MatchGroup, 3> kGroups = {MatchGroup::ExactSense, MatchGroup::SenseBegins,
                                                   MatchGroup::Elsewhere};
    std::vector<std::unique_ptr<GroupStream>> streams;
    std::array<std::vector<int64_t>, 3> scanned;
    std::vector<const DictionaryReader *> listedFor(kMaxSlots, nullptr);
    // The rows of each group in one index: a sense is the query; a sense begins with it (and
    // none is it); every part occurs (and no sense is or begins with the query).
    const auto groupRows = [&](FullTextFile &file, std::array<std::vector<uint32_t>, 3> &groups) {
        std::vector<uint32_t> all, rows, isRows, beginsRows;
        for (size_t p = 0; p < parts.size(); ++p) {
            if (!PhraseRows(file, parts[p], rows)) {
                return false;
            }
            if (p == 0) {
                all.swap(rows);
            } else {
                std::vector<uint32_t> both;
                std::set_intersection(all.begin(), all.end(), rows.begin(), rows.end(), std::back_inserter(both));
                all.swap(both);
            }
            if (all.empty()) {
                break; // most dictionaries hold no hit of a rare query
            }
        }
        for (auto &group : groups) {
            group.clear();
        }
        if (all.empty()) {
            return true;
        }
        if (!PhraseRows(file, exact, isRows) || !PhraseRows(file, begins, beginsRows)) {
            return false;
        }
        groups[1] = Without(beginsRows, isRows);
        std::vector<uint32_t> placed;
        std::set_union(beginsRows.begin(), beginsRows.end(), isRows.begin(), isRows.end(), std::back_inserter(placed));
        groups[2] = Without(all, placed);
        groups[0] = std::move(isRows);
        return true;
    };
    // The limit applies to the merged streams below, not to the dictionaries read.
    const auto never = [] { return false; };
    const auto readOne = [&](int32_t slot, DictionaryReader &reader) {
        if (slot >= kMaxSlots) {
            return true;
        }
        const size_t first = streams.size();
        for (MatchGroup group : kGroups) {
            streams.push_back(std::make_unique<GroupStream>(slot, group));
        }
        bool read = Prepare(slot, reader, tablesStamp);
        if (read) {
            SlotIndex &index = *m_slots[static_cast<size_t>(slot)];
            // What the last searches read is kept for the next (a search as the user types) up to
            // a megabyte an index (SQLite's page cache, which the index had before, kept up to 2 MB
            // a connection).
            index.Listed.clear();
            index.ListedReader = nullptr;
            index.File->Forget(size_t{1} << 20);
            listedFor[static_cast<size_t>(slot)] = &reader;
            std::array<std::vector<uint32_t>, 3> groups;
            read = groupRows(*index.File, groups);
            if (read && groups[0].empty() && groups[1].empty() && groups[2].empty()) {
                streams.resize(first);
                return true;
            }
            for (size_t g = 0; g < 3 && read; ++g) {
                read = streams[first + g]->Use(*index.File, std::move(groups[g]), reader.EntryCount());
            }
            if (!read && !lastAttempt) {
                failed.push_back(slot);
                return false;
            }
        }
        if (!read) {
            Scan(reader, query, scanned);
            for (size_t g = 0; g < 3; ++g) {
                streams[first + g]->Use(std::move(scanned[g]));
            }
        }
        return true;
    };
    found.Stopped = !ForEachDictionary(slots, beforeEach, readerOf, never, readOne);
    if (!failed.empty()) {
        return {}; // the caller drops the failed index and searches again
    }
    // Every stream merged, best first, up to the limit; the headwords the indexes hold kept for
    // listing the hits.
    std::array<std::vector<std::pair<int32_t, std::string_view>>, kMaxSlots> listed;
    // The streams holding a hit, the best on top (no two hits have the same key); the lists sized
    // at once (fresh memory is costly to fault in page by page).
    const auto worse = [](const GroupStream *a, const GroupStream *b) { return b->CurrentKey() < a->CurrentKey(); };
    std::vector<GroupStream *> heads;
    size_t hits = 0;
    for (auto &stream : streams) {
        if (stream->At()) {
            heads.push_back(stream.get());
            hits += stream->Remaining();
            if (stream->FromIndex()) {
                listed[static_cast<size_t>(stream->Slot())].reserve(
                    std::min(limit, listed[static_cast<size_t>(stream->Slot())].capacity() + stream->Remaining()));
            }
        }
    }
    found.Hits.reserve(std::min(limit, hits));
    std::make_heap(heads.begin(), heads.end(), worse);
    RankKey last;
    while (found.Hits.size() < limit && !heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), worse);
        GroupStream *best = heads.back();
        heads.pop_back();
        last = best->CurrentKey();
        found.Hits.push_back({last.Slot, last.Entry});
        if (best->FromIndex()) {
            listed[static_cast<size_t>(best->Slot())].emplace_back(best->CurrentKey().Entry, best->Title());
        }
        if (!best->Next()) {
            if (!lastAttempt) {
                failed.push_back(best->Slot());
                return {};
            }
            // Failed again right after being built: that dictionary is read instead, from the
            // hit after the last one listed.
            DictionaryReader *reader = readerOf(best->Slot());
            std::vector<int64_t> rows;
            if (reader != nullptr) {
                Scan(*reader, query, scanned);
                for (int64_t row : scanned[static_cast<size_t>(best->Group())]) {
                    if (RankKey(best->Group(), row, best->Slot()) > last) {
                        rows.push_back(row);
                    }
                }
            }
            best->Use(std::move(rows));
        }
        if (best->At()) {
            heads.push_back(best);
            std::push_heap(heads.begin(), heads.end(), worse);
        }
    }
    // Each slot's headwords by entry: the entries with their place sorted as integers, then laid
    // out in that order.
    std::vector<uint64_t> order;
    for (size_t slot = 0; slot < listed.size(); ++slot) {
        if (!listed[slot].empty() && m_slots[slot] && m_slots[slot]->File) {
            const auto &inRank = listed[slot];
            order.clear();
            for (size_t i = 0; i < inRank.size(); ++i) {
                order.push_back(static_cast<uint64_t>(static_cast<uint32_t>(inRank[i].first)) << 32 | i);
            }
            std::sort(order.begin(), order.end());
            auto &byEntry = m_slots[slot]->Listed;
            byEntry.reserve(inRank.size());
            for (const uint64_t key : order) {
                byEntry.push_back(inRank[static_cast<size_t>(key & 0xFFFFFFFF)]);
            }
            m_slots[slot]->ListedReader = listedFor[slot];
        }
    }
    return found;
}

const HanFolding *SharedHanFolding()
{
    static const HanFolding *shared = []() -> const HanFolding * {
        const TraditionalFolder *folder = SharedTraditionalFolder();
        if (folder == nullptr) {
            return nullptr;
        }
        static const HanFolding folding{
            [folder](std::string_view character) { return folder->FoldCharacter(character); },
            [folder](std::string_view folded) { return folder->CharacterVariants(folded); }};
        return &folding;
    }();
    return shared;
}

std::vector<TextRange> FullTextHighlights(std::string_view storedQuery, std::string_view shownUtf8, bool fold)
{
    const TextSplitter splitter;
    const FullTextQuery query = ParseFullTextQuery(ToUtf8(storedQuery), splitter, fold ? SharedHanFolding() : nullptr);
    std::vector<TextToken> tokens;
    splitter.Split(shownUtf8, tokens, query.Folding);
    return MatchRanges(query, tokens);
}

} // namespace lexivo
