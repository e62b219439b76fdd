// SPDX-License-Identifier: MIT
#include "search/fulltext.h"

#include "language/fold.h"
#include "search/derived.h"
#include "search/sqlitedb.h"
#include "store/dictionaryreader.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "store/messages.h"
#include "store/taggedtext.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace lexivo {

namespace {

// ---- The FTS5 tokenizer "lexivo" ---------------------------------------------------------------
// Documents: the words of TextSplitter, a gap token where words may not be joined, and on the
// same position as a sense's words the markers the ordering looks for: "=w" on a sense of the one
// word w, "^w" on the first and "$w" on the last word of a longer sense. Queries: the expressions
// of FullTextQuery are written in those tokens already, so they are only cut at blanks.

constexpr const char *kTokenizerName = "lexivo";

struct Tokenizer
{
    explicit Tokenizer(fts5_api *api) : Splitter(api) {}
    TextSplitter Splitter;
    std::vector<TextToken> Tokens;
    std::string Marked;
};

int CreateTokenizer(void *context, const char ** /*arguments*/, int /*count*/, Fts5Tokenizer **out)
{
    auto *tokenizer = new Tokenizer(static_cast<fts5_api *>(context));
    if (!tokenizer->Splitter.Ok()) {
        delete tokenizer;
        return SQLITE_ERROR;
    }
    *out = reinterpret_cast<Fts5Tokenizer *>(tokenizer);
    return SQLITE_OK;
}

void DeleteTokenizer(Fts5Tokenizer *tokenizer)
{
    delete reinterpret_cast<Tokenizer *>(tokenizer);
}

using TokenCallback = int (*)(void *, int, const char *, int, int, int);

int Tokenize(Fts5Tokenizer *instance, void *context, int flags, const char *text, int length, TokenCallback emit)
{
    auto &self = *reinterpret_cast<Tokenizer *>(instance);
    const std::string_view whole(text, static_cast<size_t>(std::max(length, 0)));
    if ((flags & FTS5_TOKENIZE_QUERY) != 0) {
        size_t pos = 0;
        while (pos < whole.size()) {
            const size_t end = std::min(whole.find(' ', pos), whole.size());
            if (end > pos) {
                if (int rc = emit(context, 0, text + pos, static_cast<int>(end - pos), static_cast<int>(pos),
                                  static_cast<int>(end));
                    rc != SQLITE_OK) {
                    return rc;
                }
            }
            pos = end + 1;
        }
        return SQLITE_OK;
    }
    self.Splitter.Split(whole, self.Tokens);
    for (const TextToken &token : self.Tokens) {
        const int start = static_cast<int>(token.Start), end = static_cast<int>(token.End);
        int rc = emit(context, 0, token.Text.data(), static_cast<int>(token.Text.size()), start, end);
        auto marker = [&](char mark) {
            self.Marked.assign(1, mark);
            self.Marked += token.Text;
            return emit(context, FTS5_TOKEN_COLOCATED, self.Marked.data(), static_cast<int>(self.Marked.size()), start,
                        end);
        };
        if (rc == SQLITE_OK && token.SenseFirst && token.SenseLast) {
            rc = marker('=');
        } else {
            if (rc == SQLITE_OK && token.SenseFirst) {
                rc = marker('^');
            }
            if (rc == SQLITE_OK && token.SenseLast) {
                rc = marker('$');
            }
        }
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}

bool RegisterTokenizer(sqlite3 *db)
{
    fts5_api *api = Fts5Of(db);
    if (api == nullptr) {
        return false;
    }
    fts5_tokenizer methods{CreateTokenizer, DeleteTokenizer, Tokenize};
    return api->xCreateTokenizer(api, kTokenizerName, api, &methods, nullptr) == SQLITE_OK;
}

bool Execute(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Characters of a headword, for the order within a group.
uint32_t CharacterCount(std::string_view text)
{
    uint32_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += CharLength(text.data() + pos, text.size() - pos)) {
        ++count;
    }
    return count;
}

// The rowid of an entry in the index: the order code of its headword's weight (frequency.h), its
// headword length in characters and its entry number, most significant first, so that FTS5, which
// hands out rows in rowid order, hands them out in the order a group is shown in (the common word
// first, then the shorter headword), and a search reads no more rows than it lists.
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

// Where a hit stands among all: group, weight code and headword length (the rowid above its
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

} // namespace

// ---- One slot's index --------------------------------------------------------------------------

struct FullTextIndexes::SlotIndex
{
    std::string DictionaryIndexPath;
    SourceStamp Stamp;
    uint64_t TablesStamp = 0; // of the frequency tables its order codes come from
    int32_t Entries = -1;
    Database Db; // empty: the dictionary is read entry by entry
};

namespace {

/// Opens an index file and checks it against the dictionary and the frequency tables as they are
/// now: nullptr when it is missing, damaged, stale or for another number of entries.
Database OpenExisting(const std::string &file, const SourceStamp &stamp, uint64_t tablesStamp, int32_t entries)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        return nullptr;
    }
    Database db = OpenDatabase(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!db || !RegisterTokenizer(db.get())) {
        return nullptr;
    }
    bool good = false;
    {
        // A file cut short is found here without reading it all; other damage shows as an error
        // of SQLite when the index is read, and the index is then built again.
        Statement source(db.get(), "SELECT stamp, entries, (SELECT page_count FROM pragma_page_count) * "
                                   "(SELECT page_size FROM pragma_page_size), tables FROM source");
        if (source && sqlite3_step(source.get()) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(source.get(), 0));
            good = text != nullptr && SourceStamp::Parse(text) == stamp &&
                   sqlite3_column_int64(source.get(), 1) == entries &&
                   static_cast<uint64_t>(sqlite3_column_int64(source.get(), 2)) == size &&
                   static_cast<uint64_t>(sqlite3_column_int64(source.get(), 3)) == tablesStamp;
        }
    }
    if (!good) {
        db.reset();
    }
    return db;
}

/// Builds the index of a dictionary into an empty database. The explanations are converted to
/// UTF-8 many at a time (entries joined by NULs, which no explanation holds).
bool Build(sqlite3 *db, const DictionaryReader &reader, const SourceStamp &stamp, uint64_t tablesStamp,
           const WeightCodes &codes, const FullTextObserver &observer)
{
    if (!RegisterTokenizer(db) ||
        !Execute(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
                     "CREATE TABLE source(stamp TEXT NOT NULL, entries INTEGER NOT NULL, tables INTEGER NOT NULL);"
                     "CREATE VIRTUAL TABLE text USING fts5(body, content='', columnsize=0, detail=full, "
                     "tokenize='lexivo');"
                     "BEGIN")) {
        return false;
    }
    Statement insert(db, "INSERT INTO text(rowid, body) VALUES(?1, ?2)");
    if (!insert) {
        return false;
    }
    const int32_t count = reader.EntryCount();
    // Inserted in rowid order: FTS5 then appends to its lists instead of merging them.
    std::vector<int64_t> rows(static_cast<size_t>(count));
    for (int32_t entry = 0; entry < count; ++entry) {
        rows[static_cast<size_t>(entry)] = RowOf(reader.TitleView(entry), entry, codes);
    }
    std::sort(rows.begin(), rows.end());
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
            sqlite3_bind_int64(insert.get(), 1, rows[i]);
            sqlite3_bind_text(insert.get(), 2, utf8.data() + pos, static_cast<int>(stop - pos), SQLITE_STATIC);
            if (sqlite3_step(insert.get()) != SQLITE_DONE) {
                return false;
            }
            sqlite3_reset(insert.get());
            pos = stop + 1;
        }
        if (observer.Progress) {
            observer.Progress(static_cast<int64_t>(end));
        }
    }
    Statement source(db, "INSERT INTO source(stamp, entries, tables) VALUES(?1, ?2, ?3)");
    const std::string stampText = stamp.Serialise();
    if (!source) {
        return false;
    }
    sqlite3_bind_text(source.get(), 1, stampText.data(), static_cast<int>(stampText.size()), SQLITE_STATIC);
    sqlite3_bind_int64(source.get(), 2, count);
    sqlite3_bind_int64(source.get(), 3, static_cast<int64_t>(tablesStamp));
    // One merged segment: smaller, and a query reads one list per word.
    return sqlite3_step(source.get()) == SQLITE_DONE && Execute(db, "INSERT INTO text(text) VALUES('optimize')") &&
           Execute(db, "COMMIT");
}

/// Builds the index file through a temporary file renamed into place. False when it cannot be
/// written (nothing is left behind).
bool BuildFile(const std::string &file, const DictionaryReader &reader, const SourceStamp &stamp, uint64_t tablesStamp,
               const WeightCodes &codes, const FullTextObserver &observer)
{
    if (PrepareDerivedFolder(std::filesystem::path(file).parent_path().string()) != DerivedFolderState::Usable) {
        return false;
    }
    std::error_code error;
    SweepDerivedFolderOnce();
    const std::string temporary = file + ".tmp" + std::to_string(::getpid());
    std::filesystem::remove(temporary, error);
    Database db = OpenDatabase(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
    bool built = false;
    try {
        built = db && Build(db.get(), reader, stamp, tablesStamp, codes, observer);
    } catch (...) {
        // The observer stopped the build (or memory ran out): nothing half-built is left.
        CloseDatabase(db);
        std::filesystem::remove(temporary, error);
        throw;
    }
    built = CloseDatabase(db) && built;
    if (built) {
        std::filesystem::rename(temporary, file, error);
        built = !error;
    }
    if (!built) {
        std::filesystem::remove(temporary, error);
    }
    return built;
}

/// The hits of one group in one slot, best first: read from the index a row at a time (FTS5 hands
/// out rows in rowid order, which is the order within a group), or from a list made by reading
/// every entry.
class GroupStream
{
public:
    GroupStream(int32_t slot, MatchGroup group) : m_slot(slot), m_group(group) {}

    /// Reads the index; false when SQLite fails.
    bool Open(sqlite3 *db, std::string expression, int32_t entries)
    {
        m_entries = entries;
        m_match = std::make_unique<Statement>(db, "SELECT rowid FROM text WHERE text MATCH ?1");
        if (!*m_match) {
            return false;
        }
        m_expression = std::move(expression);
        sqlite3_bind_text(m_match->get(), 1, m_expression.data(), static_cast<int>(m_expression.size()), SQLITE_STATIC);
        return Next();
    }

    /// Reads a list of rows, ascending, instead.
    void Use(std::vector<int64_t> rows)
    {
        m_match.reset();
        m_rows = std::move(rows);
        m_next = 0;
        Next();
    }

    /// Moves to the next hit; false when SQLite fails or names an entry the dictionary does not
    /// have (At() is then false too).
    bool Next()
    {
        m_at = false;
        int64_t row = 0;
        if (m_match) {
            const int rc = sqlite3_step(m_match->get());
            if (rc == SQLITE_DONE) {
                return true;
            }
            row = sqlite3_column_int64(m_match->get(), 0);
            if (rc != SQLITE_ROW || row < 0 || EntryOf(row) >= m_entries) {
                return false;
            }
        } else if (m_next < m_rows.size()) {
            row = m_rows[m_next++];
        } else {
            return true;
        }
        m_key = RankKey(m_group, row, m_slot);
        m_at = true;
        return true;
    }

    bool At() const { return m_at; }
    const RankKey &CurrentKey() const { return m_key; }
    int32_t Slot() const { return m_slot; }
    MatchGroup Group() const { return m_group; }

private:
    int32_t m_slot;
    MatchGroup m_group;
    int32_t m_entries = 0;
    std::string m_expression;
    std::unique_ptr<Statement> m_match;
    std::vector<int64_t> m_rows;
    size_t m_next = 0;
    bool m_at = false;
    RankKey m_key;
};

} // namespace

FullTextIndexes::FullTextIndexes(FrequencyTableFiles *tables) : m_tables(tables) {}
FullTextIndexes::~FullTextIndexes() = default;

std::string FullTextIndexes::IndexFile(const std::string &dictionaryIndexPath)
{
    return DerivedPath(dictionaryIndexPath, "fulltext", ".sqlite");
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
        current->TablesStamp == tablesStamp && current->Entries == reader.EntryCount()) {
        return current->Db != nullptr;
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
    current->Db = OpenExisting(file, stamp, tablesStamp, current->Entries);
    if (current->Db != nullptr) {
        return true;
    }
    if (m_observer.Started) {
        m_observer.Started(slot, current->Entries);
    }
    if (BuildFile(file, reader, stamp, tablesStamp, Codes(), m_observer)) {
        current->Db = OpenExisting(file, stamp, tablesStamp, current->Entries);
    }
    if (current->Db == nullptr) {
        // The cache folder cannot be written (or what was written cannot be read back): the
        // index lives in memory for this process.
        if (m_observer.Notice) {
            m_observer.Notice(msg::FullTextInMemory(file));
        }
        current->Db = OpenDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
        if (!current->Db || !Build(current->Db.get(), reader, stamp, tablesStamp, Codes(), m_observer)) {
            current->Db.reset();
            if (m_observer.Notice) {
                m_observer.Notice(std::string(msg::kFullTextScan));
            }
        }
    }
    if (m_observer.Finished) {
        m_observer.Finished();
    }
    return current->Db != nullptr;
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
    const std::array<std::string, 3> expressions = {query.ExactExpression(), query.BeginsExpression(),
                                                    query.ElsewhereExpression()};
    constexpr std::array<MatchGroup, 3> kGroups = {MatchGroup::ExactSense, MatchGroup::SenseBegins,
                                                   MatchGroup::Elsewhere};
    std::vector<std::unique_ptr<GroupStream>> streams;
    std::array<std::vector<int64_t>, 3> scanned;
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
            sqlite3 *db = m_slots[static_cast<size_t>(slot)]->Db.get();
            // Most dictionaries hold no hit of a rare query: one look at all the parts saves
            // asking for each group.
            GroupStream any(slot, MatchGroup::Elsewhere);
            read = any.Open(db, query.AllExpression(), reader.EntryCount());
            if (read && !any.At()) {
                streams.resize(first);
                return true;
            }
            for (size_t g = 0; g < 3 && read; ++g) {
                read = streams[first + g]->Open(db, expressions[g], reader.EntryCount());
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
    // Every stream merged, best first, up to the limit.
    std::vector<RankKey> ranked;
    while (ranked.size() < limit) {
        GroupStream *best = nullptr;
        for (auto &stream : streams) {
            if (stream->At() && (best == nullptr || stream->CurrentKey() < best->CurrentKey())) {
                best = stream.get();
            }
        }
        if (best == nullptr) {
            break;
        }
        ranked.push_back(best->CurrentKey());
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
                    if (RankKey(best->Group(), row, best->Slot()) > ranked.back()) {
                        rows.push_back(row);
                    }
                }
            }
            best->Use(std::move(rows));
        }
    }
    found.Hits.reserve(ranked.size());
    for (const RankKey &key : ranked) {
        found.Hits.push_back({key.Slot, key.Entry});
    }
    return found;
}

const HanFolding *SharedHanFolding()
{
    static const HanFolding *shared = []() -> const HanFolding * {
        const TraditionalFolder *folder = TraditionalFolder::Shared();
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
