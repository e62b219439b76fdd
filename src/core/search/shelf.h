// SPDX-License-Identifier: MIT
// The dictionary shelf: the dictionaries of one program folder and everything done with them.
//
// The shelf holds the catalogue (one slot per acceptable descriptor, at most 20) and one reader
// per slot, opened when the shelf loads and rebuilt whenever its files were changed by another
// program. It searches the ticked (or the given) dictionaries in slot order up to a cap, lists a
// range of a dictionary's entries, creates dictionaries, imports into them and exports them, and
// builds the text of an entry as it is shown. The window and lexivo-cli are views over it: they
// decide how to show hits and messages, never how to find them.
//
// Errors: operations that can fail return an outcome, a status and the Message() it says in the
// user's words (store/messages.h); nothing here throws for bad input or shows anything.
//
// A slot being imported into is "busy": its reader is released for the duration and the slot counts
// as not open everywhere (no search, show, browse or export reaches it).
#pragma once

#include "formats/importformats.h"
#include "formats/mdictreader.h"
#include "language/wordsplit.h"
#include "search/backgroundindex.h"
#include "search/fulltext.h"
#include "search/headwordindex.h"
#include "search/hit.h"
#include "search/splittree.h"
#include "store/catalogue.h"
#include "store/dictionaryreader.h"
#include "store/taggedtext.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

class TraditionalFolder;

/// Most hits one search lists; most entries one browse lists.
inline constexpr int32_t kMaxHits = 5000;

/// How a search matches. The first three are the reader's byte rules on headwords; later kinds
/// join here.
enum class SearchMode : uint8_t
{
    Normal = kModeNormal,   // the headword begins with the query
    Exact = kModeExact,     // the headword equals the query
    Include = kModeInclude, // the query occurs in the headword on a character boundary
    Pinyin = 3,             // the headword's reading matches the pinyin query (headwordindex.h)
    FullText = 4,           // the explanation holds the query's words (fulltext.h), in its own order
};

/// The stored settings value of a mode ("查找方式"); nullopt for a value no mode has.
std::optional<SearchMode> SearchModeFromValue(int32_t value);

struct SearchRequest
{
    std::string Query; // stored bytes, used as given (the caller upper-cases it: FoldCase)
    SearchMode Mode = SearchMode::Normal;
    std::vector<int32_t> Slots; // the slots to search, in this order; empty: every ticked slot
    int64_t Limit = kMaxHits;   // most hits; 0 for no limit
    /// "简繁通查": the first three modes compare query and headwords folded to simplified
    /// characters (fold.h); off, they keep their exact byte rules.
    bool Fold = false;
    /// One box for what is typed: in the first three modes, a query without a Chinese character
    /// that finds no headword is tried as pinyin (when it reads as pinyin), then in the
    /// explanations (full text); SearchOutcome::FoundAs says which search answered.
    bool Auto = false;
};

struct SearchOutcome
{
    enum class Status
    {
        Done,         // searched; Hits empty: msg::kNotFound
        EmptyQuery,   // msg::kEmptyQuery: nothing searched
        NoDictionary, // msg::kNoDictionary: no slot ticked (or given)
        Stopped,      // the callback stopped the search; Hits holds what was found before; nothing to say
        // Pinyin mode only; nothing searched:
        NotPinyin,      // msg::kNotPinyin: a Latin query that no division makes pinyin
        NoReadings,     // msg::kNoReadings: the program folder has no reading table
        ReadingsDamaged // msg::kReadingsDamaged: the reading table cannot be used
    };
    Status status = Status::Done;
    std::vector<Hit> Hits; // slot order, then entry order within a slot; at most the limit
                           // (pinyin: whole-reading hits in that order, then the others;
                           // FullText: its own order across slots, fulltext.h; in both the
                           // hits of one group most common headword first, frequency.h)
    /// The search that gave the hits: the request's mode, or Pinyin or FullText when a request
    /// with Auto found nothing in its own mode and one of them found something.
    SearchMode FoundAs = SearchMode::Normal;
    /// Something was searched (Done or Stopped): Hits is the answer, not a refusal.
    bool Searched() const { return status == Status::Done || status == Status::Stopped; }
    /// What to tell: why nothing was searched, or that nothing was found; empty for hits.
    std::string Message() const;
};

/// Called while the headword index of a slot is built (at first need of a folded or pinyin
/// search, or after an import): done of total headwords, from 0 to total.
using IndexBuildProgress = std::function<void(int32_t slot, int64_t done, int64_t total)>;

/// Outcome of adding an MDict dictionary.
struct MdictOutcome
{
    enum class Status
    {
        Done,        // msg::MdictAdded: Slot holds the new slot
        NotRead,     // Problem: the file cannot be used; nothing added
        TooMany,     // msg::kTooManyDictionaries: nothing added
        WriteFailed, // msg::UnableToWrite(Descriptor): nothing added
    };
    Status status = Status::Done;
    int32_t Slot = -1;
    int64_t Entries = 0;
    std::string Name; // UTF-8
    std::string Problem;
    std::string Descriptor;
    std::string Message() const;
};

/// Outcome of creating a dictionary.
struct CreateOutcome
{
    enum class Status
    {
        Done,        // Slot holds the new slot
        TooMany,     // msg::kTooManyDictionaries: kMaxSlots slots in use, nothing created
        WriteFailed, // msg::UnableToWrite(Descriptor): the slot was added but a descriptor could not be written
    };
    Status status = Status::Done;
    int32_t Slot = -1;
    std::string Descriptor; // WriteFailed: the descriptor that could not be written
    /// What went wrong, to show; empty when done.
    std::string Message() const;
};

/// Outcome of importing a dictionary of another format into new slots.
struct DictionaryImportOutcome
{
    enum class Status
    {
        Done,    // every entry read went into the new slots: msg::DictionaryImportDone
        NotRead, // the source could not be read (or holds no entry): nothing created; msg::DictionaryNotRead
        TooMany, // more dictionaries needed than slots free: nothing created; msg::NotEnoughSlots
        Failed,  // creating or filling a slot failed, or another import or a search was running (Cause
                 // alone, nothing read): Slots holds those made; msg::DictionaryImportStopped
    };
    Status status = Status::Done;
    std::vector<int32_t> Slots;     // the slots created, in order
    int32_t Entries = 0;            // entries written into them
    int64_t Total = 0;              // entries read from the source, to be written (0: nothing read)
    std::vector<std::string> Names; // UTF-8: the names of the slots created
    std::vector<std::string> Notes; // UTF-8: what was left out and why (Done, NotRead)
    std::string Source;             // NotRead: the source as given
    std::string Cause;              // UTF-8, NotRead: why; Failed: what the failed step said
    int32_t Needed = 0;             // TooMany: dictionaries the source needs
    int32_t Free = 0;               // TooMany: slots free
    /// UTF-8, never empty: what was made, and what was left out and why.
    std::string Message() const;
};

class DictionaryShelf
{
public:
    /// The shelf of a program folder (normalised to end in '/'). Nothing is read until Load.
    explicit DictionaryShelf(std::string programFolder);
    ~DictionaryShelf();
    DictionaryShelf(const DictionaryShelf &) = delete;
    DictionaryShelf &operator=(const DictionaryShelf &) = delete;

    /// Reads the catalogue and opens one reader per slot. Loading again starts afresh.
    void Load();
    /// Reads the catalogue only; readers are opened on first use. For a process that touches few
    /// dictionaries (lexivo-cli).
    void LoadCatalogueOnly();

    const std::string &ProgramFolder() const { return m_folder; }

    // ---- Slots -----------------------------------------------------------------------------
    int32_t SlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    bool HasSlot(int32_t slot) const { return slot >= 0 && slot < SlotCount(); }
    /// A slot's descriptor as loaded. The slot must exist.
    const DictionarySlot &Slot(int32_t slot) const { return m_slots[static_cast<size_t>(slot)]; }
    const std::string &Name(int32_t slot) const { return Slot(slot).Name; }
    bool IsTicked(int32_t slot) const { return HasSlot(slot) && Slot(slot).Selected; }
    /// Sets a slot's tick in memory; SaveCatalogue writes it. Nothing for a slot not in use.
    void SetTicked(int32_t slot, bool ticked);
    /// Writes every descriptor. nullopt when done, else msg::UnableToWrite of the first descriptor
    /// that could not be written (the later ones are not written).
    std::optional<std::string> SaveCatalogue() const;

    /// The reader of a slot that is open and not busy, after rebuilding it when its files were
    /// changed by another program; nullptr otherwise. Valid until the next call into the shelf
    /// that may rebuild or release readers (any non-const call).
    DictionaryReader *Reader(int32_t slot);
    /// The slot is open and not busy (without rebuilding anything).
    bool IsOpen(int32_t slot) const;
    /// Entries of an open slot, 0 otherwise.
    int32_t EntryCount(int32_t slot);
    /// Records in the slot's index, open or not (a dictionary whose title file cannot be read
    /// still has them); 0 for a busy slot or one without an index.
    int32_t IndexedEntries(int32_t slot);
    /// Open slots and ticked slots, for the status bar.
    int32_t OpenCount() const;
    int32_t TickedCount() const;

    /// A slot is being written by an import.
    bool IsBusy(int32_t slot) const;
    /// A search is running or a slot is busy: no other search, browse, import or export may start.
    bool Busy() const;

    // ---- Looking up ------------------------------------------------------------------------
    /// Searches the request's slots in order, collecting hits up to the limit. Slots that are not
    /// in use are skipped (lexivo-cli checks the numbers it was given). While it runs, Busy().
    SearchOutcome Search(const SearchRequest &request, const BeforeDictionary &beforeEach = {});

    /// Full text: whoever shows the building of an index at first need (a progress dialog, a bar
    /// on the terminal) and its notices.
    void SetFullTextObserver(FullTextObserver observer);
    /// Builds the slot's full-text index now when it is missing or stale (after an import, say).
    /// False when the slot is not open or the index cannot be had (searches then read entries).
    bool PrepareFullText(int32_t slot);

    /// Entries first..end-1 of a slot (counted from 0), clipped to the dictionary's entries and
    /// to kMaxHits. Empty for a slot not open.
    std::vector<Hit> Browse(int32_t slot, int64_t first, int64_t end);

    /// Headword and explanation of a hit as stored; nullopt when its slot is not open or the entry
    /// is out of range.
    struct Entry
    {
        std::string Title;
        std::string Content;
    };
    std::optional<Entry> ReadEntry(const Hit &hit);
    /// The headword alone (empty when it cannot be read). For listing many hits: it uses the
    /// slot's reader as it is, without looking at its files again.
    std::string Title(const Hit &hit) const;
    std::string_view TitleView(const Hit &hit) const;

    // ---- MDict dictionaries read in place -----------------------------------------------------
    /// Adds the .mdx at path (made absolute) to the catalogue, ticked, named name (stored bytes;
    /// empty: the title its header gives, else its file name). Nothing is copied: the dictionary is
    /// read where it lies.
    MdictOutcome AddMdict(const std::string &path, std::string_view name);
    /// Takes an MDict dictionary off the catalogue: its descriptor goes, the user's .mdx and .mdd
    /// files stay. The shelf is loaded again (slot numbers after it move up by one). False for a
    /// slot that is no MDict dictionary, or a descriptor that cannot be removed.
    bool RemoveMdict(int32_t slot);
    /// The slot's MDict reader when it is an open MDict dictionary (not busy), else nullptr.
    MdictReader *Mdict(int32_t slot);
    /// The entry's HTML (UTF-8) when its slot is an MDict dictionary; nullopt with problem set
    /// when it cannot be read, and with problem empty for a dictionary of another kind.
    std::optional<std::string> EntryHtml(const Hit &hit, std::string &problem);

    // ---- Reading text word by word ---------------------------------------------------------
    struct SplitOutcome
    {
        std::vector<SplitPiece> Pieces;
        /// For each piece, the slots whose dictionaries hold it as a headword, in slot order.
        std::vector<std::vector<int32_t>> Holders;
    };
    /// Splits UTF-8 text into words over the headwords of the given slots (empty: the ticked
    /// ones) and the word table of the program folder. The headwords are gathered once, kept
    /// with the table's weights in the cache folder, and gathered again only when a dictionary
    /// or the table changed.
    /// With fold, the text and the headwords are looked up folded from traditional to simplified
    /// ("简繁通查"); the pieces keep the characters as written.
    SplitOutcome Split(std::string_view utf8, const std::vector<int32_t> &slots = {}, bool fold = false);
    /// The word table as read from the program folder.
    const WordTable &Words();
    /// The character table as read from the program folder (frequency.h); empty when missing.
    const WordTable &Characters();

    // ---- Changing the shelf ------------------------------------------------------------------
    /// A new empty dictionary in the next slot, ticked off, its reader open, the catalogue saved.
    CreateOutcome Create(std::string_view name);

    /// Imports a tagged text file into a slot: the slot is busy from the moment the source was
    /// read until its new reader is built. Observer calls come through as given. A slot not in
    /// use, or Busy(), gives Failed with nothing done.
    /// The source is read in the given encoding (Auto: recognised).
    ImportResult Import(int32_t slot, const std::string &sourcePath, const ImportObserver &observer = {},
                        TextEncoding encoding = TextEncoding::Auto);

    /// Imports a dictionary of another format (CC-CEDICT, StarDict, dictd, or tagged text past
    /// one dictionary's limits) into new slots named after name (stored bytes; empty: the name
    /// the source gives, else its file name), several "name (1)", "name (2)", ... when it holds
    /// more than 50000 entries. The source is read whole first: a source that cannot be read, or
    /// that needs more slots than are free, creates nothing. Observer: Started(entries to write)
    /// once the source is read, Progress(entries written), Yield as the import calls it. Busy()
    /// gives Failed with nothing done.
    DictionaryImportOutcome ImportDictionary(const std::string &sourcePath, std::string_view name,
                                             const ImportObserver &observer = {},
                                             DictionaryFormat format = DictionaryFormat::Auto);

    /// Exports a slot as tagged text in the given encoding. NotOpen when the slot is not open
    /// (or busy).
    ExportResult Export(int32_t slot, const std::string &targetPath, const ExportObserver &observer = {},
                        TextEncoding encoding = TextEncoding::Gb18030);

    /// Releases every reader (the window's shutdown).
    void ReleaseReaders();

    // ---- Headword indexes (folded and pinyin search) -------------------------------------------
    /// Where index builds report their progress; none by default. (An import into a slot whose
    /// index is in use, or written by an earlier run, builds it again at once, reporting here.)
    void SetIndexProgress(IndexBuildProgress progress) { m_indexProgress = std::move(progress); }
    /// The slot's headword index, read or built now (progress reported); false when the slot is
    /// not open.
    bool PrepareIndex(int32_t slot);
    /// Called before a slot's index of a kind is read or built (not when it is at hand already):
    /// whoever builds indexes in the background waits here for that one (backgroundindex.h).
    void SetIndexGate(std::function<void(int32_t slot, DerivedKind kind)> gate) { m_indexGate = std::move(gate); }
    /// The indexes of the open slots for a background build: the ticked slots first, each slot's
    /// headword index before its full-text index.
    std::vector<IndexJob> IndexJobs() const;

private:
    /// Takes back the newest slot, made by Create whose descriptor could not be written: its
    /// empty data files are removed and the shelf is as before.
    void UndoCreate(int32_t slot);
    /// Runs an import into the slot's files with its reader released meanwhile and built again
    /// after (see Import).
    ImportResult ImportInto(int32_t slot, const ImportObserver &observer,
                            const std::function<ImportResult(const DictionaryPaths &, const ImportObserver &)> &run);
    DictionaryReader *OpenReader(int32_t slot);
    /// Reader, for the loops of the searches.
    ReaderLookup Readers()
    {
        return [this](int32_t slot) { return Reader(slot); };
    }
    /// The slot's reader as it is when open and not busy, else nullptr; nothing rebuilt.
    const DictionaryReader *Current(int32_t slot) const;
    HeadwordIndex *Index(int32_t slot, const DictionaryReader &reader, bool rebuild = false);
    HeadwordIndex *FoldedIndex(int32_t slot, const DictionaryReader &reader);
    /// One search in the request's mode, without the tries of Auto.
    SearchOutcome SearchInMode(const SearchRequest &request, const BeforeDictionary &beforeEach);
    /// The hits that read wholly as the query first, then the others; each group the common word
    /// first.
    void SearchPinyin(const PinyinQuery &query, const std::vector<int32_t> &slots, size_t limit,
                      const BeforeDictionary &beforeEach, SearchOutcome &outcome);

    std::string m_folder;
    std::vector<DictionarySlot> m_slots;
    std::array<std::unique_ptr<DictionaryReader>, kMaxSlots> m_readers;
    std::array<bool, kMaxSlots> m_busy{};
    bool m_lazy = false;
    bool m_searching = false;
    // Readers built so far: headwords gathered from older ones are gathered again.
    uint64_t m_generation = 0;
    struct SplitHeadwords
    {
        uint64_t Generation = UINT64_MAX;
        uint32_t SlotMask = 0;
        bool Folded = false;
        std::deque<std::string> FoldedText; // folded headwords (t2s, case) that differ from the stored ones
        // Every headword once, sorted by bytes, with the slots holding it (a bit each). The
        // headwords point into the readers: any reader built or released makes them stale (the
        // generation changes).
        std::vector<std::pair<std::string_view, uint32_t>> Holders;
        /// The slots holding a headword, 0 for none.
        uint32_t Find(std::string_view headword) const;
    } m_splitHeadwords;
    void GatherHeadwords(uint32_t slotMask, const TraditionalFolder *folder);
    // The word tree of the last split: read from the cache folder, else built from the gathered
    // headwords and written there (splittree.h).
    struct SplitTree
    {
        uint64_t Generation = UINT64_MAX;
        uint32_t SlotMask = 0;
        bool Folded = false;
        std::unique_ptr<StoredWordTree> Stored;
        WordTree Built;
        const WordTree *Tree = nullptr;
    } m_splitTree;
    const WordTree &SplitWords(uint32_t slotMask, const TraditionalFolder *folder);
    std::unique_ptr<DictionaryReader> NewReader(const std::string &index, const std::string &title,
                                                const std::string &content);
    /// The reader of a slot's dictionary, of its kind.
    std::unique_ptr<DictionaryReader> NewReader(const DictionarySlot &slot);
    HeadwordIndexes m_headwords{m_folder};
    IndexBuildProgress m_indexProgress;
    std::function<void(int32_t slot, DerivedKind kind)> m_indexGate;
    FrequencyTableFiles m_tables{m_folder};
    FullTextIndexes m_fullText{&m_tables};
};

/// A new reader of a slot's dictionary, of its kind (three data files, or an MDict file), for
/// whoever needs one of its own (a background build).
std::unique_ptr<DictionaryReader> OpenDictionary(const DictionarySlot &slot);

/// The text of an entry as the display shows it and printing and saving use it:
/// "【" + headword + "】" CR LF + explanation + CR LF, stored bytes.
std::string EntryText(std::string_view title, std::string_view content);
/// Its length in bytes, counted on the stored bytes.
size_t EntryTextLength(std::string_view title, std::string_view content);

} // namespace lexivo
