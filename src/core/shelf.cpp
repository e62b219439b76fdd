// SPDX-License-Identifier: MIT
#include "shelf.h"

#include "messages.h"

#include <algorithm>

namespace lexivo {

namespace {

/// Sets a flag for the life of a scope, however it is left.
class FlagScope
{
public:
    // Sets the flag when constructed and clears it when destroyed, whether the scope ends by
    // return or by exception. Copying is deleted, so only one object ever clears the flag.
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

// Turns a stored integer into a mode. Any value outside the four cases gives nullopt.
std::optional<SearchMode> SearchModeFromValue(int32_t value)
{
    switch (value) {
    case kModeNormal:
        return SearchMode::Normal;
    case kModeExact:
        return SearchMode::Exact;
    case kModeInclude:
        return SearchMode::Include;
    // FullText has no named constant here, so it is matched by its own enum value.
    case static_cast<int32_t>(SearchMode::FullText):
        return SearchMode::FullText;
    default:
        return std::nullopt;
    }
}

std::string EntryText(std::string_view title, std::string_view content)
{
    std::string text;
    // Reserving the exact length means the appends below never reallocate.
    text.reserve(EntryTextLength(title, content));
    text += "\xA1\xBE"; // 【
    text += title;
    text += "\xA1\xBF\r\n"; // 】
    text += content;
    text += "\r\n";
    return text;
}

// Must stay in step with the bytes EntryText appends. For example, title "ab" and content "xyz"
// give 2 + 3 + 8 = 13.
size_t EntryTextLength(std::string_view title, std::string_view content)
{
    // Two double-byte brackets and two CR LF pairs.
    return title.size() + content.size() + 8;
}

DictionaryShelf::DictionaryShelf(std::string programFolder) : m_folder(NormaliseFolder(programFolder)) {}

DictionaryShelf::~DictionaryShelf() = default;

// Eager mode. LoadCatalogueOnly leaves m_lazy true, so it is set false here, before the readers
// are built. Afterwards OpenReader does not rebuild a reader that has been released, but it still
// replaces one whose files changed.
void DictionaryShelf::Load()
{
    LoadCatalogueOnly();
    m_lazy = false;
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        const DictionarySlot &s = Slot(slot);
        m_readers[static_cast<size_t>(slot)] =
            std::make_unique<DictionaryReader>(s.IndexPath, s.TitlePath, s.ContentPath);
    }
}

// Lazy mode. Readers of the old slot list are dropped first, because a slot number may now name
// another dictionary. OpenReader then builds each reader on first use.
void DictionaryShelf::LoadCatalogueOnly()
{
    ReleaseReaders();
    m_busy.fill(false);
    m_slots = LoadCatalogue(m_folder);
    // Slots past kMaxSlots are cut off. Create checks the same bound, so every slot index stays
    // within the per-slot reader and busy storage.
    if (m_slots.size() > static_cast<size_t>(kMaxSlots)) {
        m_slots.resize(static_cast<size_t>(kMaxSlots));
    }
    m_lazy = true;
}

void DictionaryShelf::ReleaseReaders()
{
    for (auto &reader : m_readers) {
        reader.reset();
    }
}

void DictionaryShelf::SetTicked(int32_t slot, bool ticked)
{
    if (HasSlot(slot)) {
        m_slots[static_cast<size_t>(slot)].Selected = ticked;
    }
}

// Writes each slot's descriptor in order. lexivo::SaveCatalogue stops at the first failure and
// returns its index, or -1 when none fails, so the message names that descriptor and the ones
// after it are left unwritten.
std::optional<std::string> DictionaryShelf::SaveCatalogue() const
{
    const int failed = lexivo::SaveCatalogue(m_slots);
    if (failed >= 0) {
        return msg::UnableToWrite(m_slots[static_cast<size_t>(failed)].DescriptorPath);
    }
    return std::nullopt;
}

// Returns the reader even if its files did not open; callers that need an open reader go through
// Reader. Returns null for an unknown or busy slot.
DictionaryReader *DictionaryShelf::OpenReader(int32_t slot)
{
    if (!HasSlot(slot) || m_busy[static_cast<size_t>(slot)]) {
        return nullptr;
    }
    auto &reader = m_readers[static_cast<size_t>(slot)];
    // Another program may have replaced or cut the files since the reader was opened: a new
    // reader sees them as they are now.
    if (!reader || reader->FilesChanged()) {
        // A missing reader is built only in lazy mode; in eager mode a missing reader means it was
        // released. A reader whose files changed is replaced in both modes.
        if (!reader && !m_lazy) {
            return nullptr; // released (the window's shutdown)
        }
        const DictionarySlot &s = Slot(slot);
        reader.reset();
        reader = std::make_unique<DictionaryReader>(s.IndexPath, s.TitlePath, s.ContentPath);
    }
    return reader.get();
}

DictionaryReader *DictionaryShelf::Reader(int32_t slot)
{
    DictionaryReader *reader = OpenReader(slot);
    return reader != nullptr && reader->IsOpen() ? reader : nullptr;
}

// Unlike OpenReader, this never builds or replaces a reader, so a lazy slot that has not been used
// yet counts as closed.
bool DictionaryShelf::IsOpen(int32_t slot) const
{
    if (!HasSlot(slot) || m_busy[static_cast<size_t>(slot)]) {
        return false;
    }
    const auto &reader = m_readers[static_cast<size_t>(slot)];
    return reader && reader->IsOpen();
}

int32_t DictionaryShelf::EntryCount(int32_t slot)
{
    const DictionaryReader *reader = Reader(slot);
    return reader != nullptr ? reader->EntryCount() : 0;
}

// Unlike EntryCount, this asks the reader even when its files did not open.
int32_t DictionaryShelf::IndexedEntries(int32_t slot)
{
    const DictionaryReader *reader = OpenReader(slot);
    return reader != nullptr ? reader->EntryCount() : 0;
}

// Counts only readers that already exist and are open; it opens nothing.
int32_t DictionaryShelf::OpenCount() const
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        count += IsOpen(slot) ? 1 : 0;
    }
    return count;
}

int32_t DictionaryShelf::TickedCount() const
{
    return static_cast<int32_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const auto &s) { return s.Selected; }));
}

bool DictionaryShelf::IsBusy(int32_t slot) const
{
    return HasSlot(slot) && m_busy[static_cast<size_t>(slot)];
}

// True while a search runs or any slot is importing. Import refuses work while this is true.
bool DictionaryShelf::Busy() const
{
    return m_searching || std::any_of(m_busy.begin(), m_busy.end(), [](bool busy) { return busy; });
}

SearchOutcome DictionaryShelf::Search(const SearchRequest &request, const BeforeDictionary &beforeEach)
{
    SearchOutcome outcome;
    if (request.Query.empty()) {
        outcome.status = SearchOutcome::Status::EmptyQuery;
        return outcome;
    }
    std::vector<int32_t> slots = request.Slots;
    // When the request names no slots, every ticked slot is searched, in slot order.
    if (slots.empty()) {
        for (int32_t slot = 0; slot < SlotCount(); ++slot) {
            if (IsTicked(slot)) {
                slots.push_back(slot);
            }
        }
    }
    if (slots.empty()) {
        outcome.status = SearchOutcome::Status::NoDictionary;
        return outcome;
    }
    // Set here, after the early returns, so Busy reports a search only while dictionaries are
    // actually being searched. It is cleared on every way out, including the full-text return.
    FlagScope running(m_searching);
    if (request.Mode == SearchMode::FullText) {
        return m_fullText.Search(*this, request, slots, beforeEach);
    }
    // A limit of zero or less means no limit. The limit is checked before each slot and after each
    // hit, so Hits never exceeds it. With limit 3, a slot with 2 hits followed by one with 5 gives
    // 2 + 1 hits.
    const auto limit = request.Limit > 0 ? static_cast<size_t>(request.Limit) : SIZE_MAX;
    const auto mode = static_cast<uint8_t>(request.Mode);
    for (int32_t slot : slots) {
        if (outcome.Hits.size() >= limit) {
            break;
        }
        // A false return ends the search with the status Stopped; the hits found so far are kept.
        if (beforeEach && !beforeEach(slot)) {
            outcome.status = SearchOutcome::Status::Stopped;
            break;
        }
        // Looked up after the callback: whatever ran meanwhile may have replaced the reader.
        DictionaryReader *reader = Reader(slot);
        // A slot that is unknown, busy or not open is skipped, and the status is left unchanged.
        if (reader == nullptr) {
            continue;
        }
        // FindFirst starts the query on this reader and FindNext continues it. A negative entry
        // ends the slot.
        for (int32_t entry = reader->FindFirst(request.Query, mode); entry >= 0; entry = reader->FindNext()) {
            outcome.Hits.push_back({slot, entry});
            if (outcome.Hits.size() >= limit) {
                break;
            }
        }
    }
    return outcome;
}

void DictionaryShelf::SetFullTextObserver(FullTextObserver observer)
{
    m_fullText.SetObserver(std::move(observer));
}

// Passes the slot's reader to the full-text searcher. Returns false when the slot has no open
// reader.
bool DictionaryShelf::PrepareFullText(int32_t slot)
{
    DictionaryReader *reader = Reader(slot);
    return reader != nullptr && m_fullText.Prepare(slot, *reader);
}

std::vector<Hit> DictionaryShelf::Browse(int32_t slot, int64_t first, int64_t end)
{
    std::vector<Hit> hits;
    const DictionaryReader *reader = Reader(slot);
    if (reader == nullptr) {
        return hits;
    }
    // The range is clamped to the dictionary and to kMaxHits. For example, first 30 and end 100 on
    // a 40-entry dictionary give entries 30 to 39 when kMaxHits is at least 10. A negative first
    // starts at 0, and an empty range gives no hits.
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>({end, reader->EntryCount(), from + kMaxHits});
    for (int64_t entry = from; entry < to; ++entry) {
        // The cast keeps the value, because every entry stays below EntryCount, which is an
        // int32_t.
        hits.push_back({slot, static_cast<int32_t>(entry)});
    }
    return hits;
}

std::optional<DictionaryShelf::Entry> DictionaryShelf::ReadEntry(const Hit &hit)
{
    const DictionaryReader *reader = Reader(hit.Slot);
    // Returns nullopt for a closed slot or for an entry outside 0 to EntryCount - 1.
    if (reader == nullptr || hit.Entry < 0 || hit.Entry >= reader->EntryCount()) {
        return std::nullopt;
    }
    return Entry{reader->GetTitle(hit.Entry), reader->GetContent(hit.Entry)};
}

const DictionaryReader *DictionaryShelf::Current(int32_t slot) const
{
    // A const lookup: it returns the existing reader only if that reader is open, and skips the
    // file-change check that OpenReader makes.
    if (!IsOpen(slot)) {
        return nullptr;
    }
    return m_readers[static_cast<size_t>(slot)].get();
}

std::string DictionaryShelf::Title(const Hit &hit) const
{
    // Copies the view into a string the caller owns.
    return std::string(TitleView(hit));
}

std::string_view DictionaryShelf::TitleView(const Hit &hit) const
{
    const DictionaryReader *reader = Current(hit.Slot);
    return reader != nullptr ? reader->TitleView(hit.Entry) : std::string_view();
}

CreateOutcome DictionaryShelf::Create(std::string_view name)
{
    CreateOutcome outcome;
    // A new slot's index is SlotCount, so no slot can be made once kMaxSlots exist.
    if (SlotCount() >= kMaxSlots) {
        outcome.status = CreateOutcome::Status::TooMany;
        return outcome;
    }
    // The number follows the slot count, moved past any number whose files already exist.
    const int32_t slot = SlotCount();
    m_slots.push_back(CreateDictionaryFiles(m_folder, slot, name));
    const DictionarySlot &created = Slot(slot);
    m_busy[static_cast<size_t>(slot)] = false;
    // The reader is built at once, in either mode.
    m_readers[static_cast<size_t>(slot)] =
        std::make_unique<DictionaryReader>(created.IndexPath, created.TitlePath, created.ContentPath);
    outcome.Slot = slot;
    // Every descriptor is saved, not only the new one. If saving fails, the slot stays added and
    // Slot is still set; the status and message report the failed write.
    if (auto failure = SaveCatalogue()) {
        outcome.status = CreateOutcome::Status::WriteFailed;
        outcome.Message = std::move(*failure);
    }
    return outcome;
}

ImportResult DictionaryShelf::Import(int32_t slot, const std::string &sourcePath, const ImportObserver &observer)
{
    // Refused while a search runs or any slot imports, not only this one.
    if (!HasSlot(slot) || Busy()) {
        ImportResult refused;
        refused.status = ImportResult::Status::Failed;
        return refused;
    }
    const auto i = static_cast<size_t>(slot);
    DictionaryPaths paths;
    // The paths come from the live reader when there is one, and otherwise from the catalogue
    // slot.
    if (m_readers[i]) {
        m_readers[i]->GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    } else {
        paths = {Slot(slot).IndexPath, Slot(slot).TitlePath, Slot(slot).ContentPath};
    }

    // From the moment the source is read until the new reader is built the slot has no reader
    // and counts as not open everywhere.
    bool working = false;
    ImportObserver wrapped = observer;
    // Runs when ImportTaggedText calls Started. It marks the slot busy and drops its reader, so
    // OpenReader, IsOpen and Search treat the slot as closed until EndWork runs.
    wrapped.Started = [&](int64_t size) {
        m_busy[i] = true;
        working = true;
        m_readers[i].reset();
        if (observer.Started) {
            observer.Started(size);
        }
    };
    struct EndWork
    {
        DictionaryShelf &Shelf;
        size_t Slot;
        bool &Working;
        const DictionaryPaths &Paths;
        // Runs on every way out of Import, including a throw. Only if Started ran does it build a
        // fresh reader on the paths and clear busy. An import that ends before Started leaves the
        // old reader in place.
        ~EndWork()
        {
            if (Working) {
                Shelf.m_readers[Slot] =
                    std::make_unique<DictionaryReader>(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath);
                Shelf.m_busy[Slot] = false;
            }
        }
    } endWork{*this, i, working, paths};
    // wrapped and endWork hold references to locals of this function, so all the work must happen
    // inside this call.
    return ImportTaggedText(sourcePath, paths, wrapped);
}

ExportResult DictionaryShelf::Export(int32_t slot, const std::string &targetPath, const ExportObserver &observer)
{
    // Export needs an open reader. For a closed, busy or unknown slot it returns NotOpen without
    // using the target path.
    DictionaryReader *reader = Reader(slot);
    if (reader == nullptr) {
        ExportResult notOpen;
        notOpen.status = ExportResult::Status::NotOpen;
        return notOpen;
    }
    return ExportTaggedText(*reader, targetPath, observer);
}

} // namespace lexivo
