// SPDX-License-Identifier: MIT
#include "search/shelf.h"

#include "language/fold.h"
#include "search/derived.h"
#include "search/frequency.h"
#include "search/layoutmemo.h"
#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/flagscope.h"
#include "store/gbtext.h"
#include "store/messages.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace lexivo {

std::optional<SearchMode> SearchModeFromValue(int32_t value)
{
    switch (value) {
    case kModeNormal:
        return SearchMode::Normal;
    case kModeExact:
        return SearchMode::Exact;
    case kModeInclude:
        return SearchMode::Include;
    case static_cast<int32_t>(SearchMode::Pinyin):
        return SearchMode::Pinyin;
    case static_cast<int32_t>(SearchMode::FullText):
        return SearchMode::FullText;
    default:
        return std::nullopt;
    }
}

// ---- What the outcomes say --------------------------------------------------------------------

std::string SearchOutcome::Message() const
{
    switch (status) {
    case Status::Done:
        return Hits.empty() ? std::string(msg::kNotFound) : std::string();
    case Status::Stopped:
        return {};
    case Status::EmptyQuery:
        return std::string(msg::kEmptyQuery);
    case Status::NoDictionary:
        return std::string(msg::kNoDictionary);
    case Status::NotPinyin:
        return std::string(msg::kNotPinyin);
    case Status::NoReadings:
        return std::string(msg::kNoReadings);
    case Status::ReadingsDamaged:
        return std::string(msg::kReadingsDamaged);
    }
    return {};
}

std::string MdictOutcome::Message() const
{
    switch (status) {
    case Status::Done:
        return msg::MdictAdded(Slot, Name, Entries);
    case Status::NotRead:
        return Problem;
    case Status::TooMany:
        return std::string(msg::kTooManyDictionaries);
    case Status::WriteFailed:
        return msg::UnableToWrite(Descriptor);
    }
    return {};
}

std::string CreateOutcome::Message() const
{
    switch (status) {
    case Status::Done:
        return {};
    case Status::TooMany:
        return std::string(msg::kTooManyDictionaries);
    case Status::WriteFailed:
        return msg::UnableToWrite(Descriptor);
    }
    return {};
}

std::string DictionaryImportOutcome::Message() const
{
    switch (status) {
    case Status::Done:
        return msg::DictionaryImportDone(Entries, Slots.size(), Names, Notes);
    case Status::NotRead:
        return msg::DictionaryNotRead(Source, Cause, Notes);
    case Status::TooMany:
        return msg::NotEnoughSlots(Needed, Free);
    case Status::Failed:
        return Total == 0 ? Cause : msg::DictionaryImportStopped(Cause, Slots.size(), Entries, Total, Names);
    }
    return {};
}

// ---- Entries as shown -----------------------------------------------------------------------------

std::string EntryText(std::string_view title, std::string_view content)
{
    std::string text;
    text.reserve(EntryTextLength(title, content));
    text += "\xA1\xBE"; // 【
    text += title;
    text += "\xA1\xBF\r\n"; // 】
    text += content;
    text += "\r\n";
    return text;
}

size_t EntryTextLength(std::string_view title, std::string_view content)
{
    // Two double-byte brackets and two CR LF pairs.
    return title.size() + content.size() + 8;
}

DictionaryShelf::DictionaryShelf(std::string programFolder) : m_folder(NormaliseFolder(programFolder))
{
    SetFullTextObserver({});
}

namespace {

/// Changes whenever the snapshot of an MDict file's keys changes.
constexpr uint32_t kMdictSnapshotVersion = 1;

/// An MDict file's reader over what the cache folder keeps of its keys (the snapshot and the
/// key index) when that was made from the file as it is now; else its keys read from the file,
/// and the cache file written afresh.
std::unique_ptr<MdictReader> OpenMdict(const std::string &mdxPath)
{
    DictionaryPaths paths;
    paths.IndexPath = mdxPath;
    // The stamp line padded to a multiple of 8 bytes: the snapshot after it is used where it lies.
    const SourceStamp source = SourceStamp::Of(paths, kMdictSnapshotVersion);
    std::string stamp = source.Serialise();
    stamp.insert(stamp.size() - 1, (8 - stamp.size() % 8) % 8, ' ');
    const std::string file = DerivedPath(mdxPath, "mdict", ".keys");
    FileIdentity seen;
    seen.Exists = source.Index.Size >= 0;
    seen.Device = static_cast<dev_t>(source.Index.Device);
    seen.Inode = static_cast<ino_t>(source.Index.Inode);
    seen.Size = source.Index.Size;
    auto reader = std::make_unique<MdictReader>(mdxPath, file, stamp, seen);
    if (reader->IsOpen() && !reader->FromSnapshot() &&
        PrepareDerivedFolder(DerivedFolder()) == DerivedFolderState::Usable) {
        // Stamped with the file as it was before it was read: a file changed meanwhile makes
        // the snapshot stale at once.
        SweepDerivedFolderOnce();
        ReplaceFile(file, stamp + reader->Snapshot() + reader->KeyIndex(), LinkPolicy::Replace);
    }
    return reader;
}

} // namespace

std::unique_ptr<DictionaryReader> OpenDictionary(const DictionarySlot &slot)
{
    if (slot.IsMdict()) {
        return OpenMdict(slot.MdictPath);
    }
    return std::make_unique<DictionaryReader>(slot.IndexPath, slot.TitlePath, slot.ContentPath, ProcessLayoutMemo());
}

DictionaryShelf::~DictionaryShelf() = default;

std::unique_ptr<DictionaryReader> DictionaryShelf::NewReader(const std::string &index, const std::string &title,
                                                             const std::string &content)
{
    ++m_generation;
    return std::make_unique<DictionaryReader>(index, title, content, ProcessLayoutMemo());
}

std::unique_ptr<DictionaryReader> DictionaryShelf::NewReader(const DictionarySlot &slot)
{
    ++m_generation;
    return OpenDictionary(slot);
}

void DictionaryShelf::Load()
{
    LoadCatalogueOnly();
    m_lazy = false;
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        m_readers[static_cast<size_t>(slot)] = NewReader(Slot(slot));
    }
}

void DictionaryShelf::LoadCatalogueOnly()
{
    ReleaseReaders();
    m_headwords.ForgetAll(); // slots may now hold other dictionaries
    m_fullText.ForgetListed(-1);
    m_busy.fill(false);
    m_slots = LoadCatalogue(m_folder);
    if (m_slots.size() > static_cast<size_t>(kMaxSlots)) {
        m_slots.resize(static_cast<size_t>(kMaxSlots));
    }
    m_lazy = true;
}

void DictionaryShelf::ReleaseReaders()
{
    ++m_generation;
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

std::optional<std::string> DictionaryShelf::SaveCatalogue() const
{
    const int failed = lexivo::SaveCatalogue(m_slots);
    if (failed >= 0) {
        return msg::UnableToWrite(m_slots[static_cast<size_t>(failed)].DescriptorPath);
    }
    return std::nullopt;
}

DictionaryReader *DictionaryShelf::OpenReader(int32_t slot)
{
    if (!HasSlot(slot) || m_busy[static_cast<size_t>(slot)]) {
        return nullptr;
    }
    auto &reader = m_readers[static_cast<size_t>(slot)];
    // Another program may have replaced or cut the files since the reader was opened: a new
    // reader sees them as they are now.
    if (!reader || reader->FilesChanged()) {
        if (!reader && !m_lazy) {
            return nullptr; // released (the window's shutdown)
        }
        reader.reset();
        reader = NewReader(Slot(slot));
        m_headwords.Forget(slot); // made from the files as they were
        m_fullText.ForgetListed(slot);
    }
    return reader.get();
}

DictionaryReader *DictionaryShelf::Reader(int32_t slot)
{
    DictionaryReader *reader = OpenReader(slot);
    return reader != nullptr && reader->IsOpen() ? reader : nullptr;
}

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

int32_t DictionaryShelf::IndexedEntries(int32_t slot)
{
    const DictionaryReader *reader = OpenReader(slot);
    return reader != nullptr ? reader->EntryCount() : 0;
}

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

bool DictionaryShelf::Busy() const
{
    return m_searching || std::any_of(m_busy.begin(), m_busy.end(), [](bool busy) { return busy; });
}

namespace {

/// The query (stored bytes) holds a Chinese character.
bool HoldsChinese(std::string_view stored)
{
    const std::string utf8 = ToUtf8(stored);
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t i = 1; i < length && at + i < utf8.size(); ++i) {
            c = c << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        if (IsChineseCharacter(c)) {
            return true;
        }
        at += length;
    }
    return false;
}

} // namespace

SearchOutcome DictionaryShelf::Search(const SearchRequest &request, const BeforeDictionary &beforeEach)
{
    SearchOutcome outcome = SearchInMode(request, beforeEach);
    const bool headwordMode =
        request.Mode == SearchMode::Normal || request.Mode == SearchMode::Exact || request.Mode == SearchMode::Include;
    if (!request.Auto || !headwordMode || outcome.status != SearchOutcome::Status::Done || !outcome.Hits.empty() ||
        HoldsChinese(request.Query)) {
        return outcome;
    }
    SearchRequest tried = request;
    tried.Auto = false;
    if (ParsePinyinQuery(request.Query).kind == PinyinQuery::Kind::Pinyin) {
        tried.Mode = SearchMode::Pinyin;
        SearchOutcome asPinyin = SearchInMode(tried, beforeEach);
        if (asPinyin.status == SearchOutcome::Status::Stopped || !asPinyin.Hits.empty()) {
            return asPinyin;
        }
        // Not read as pinyin (no reading table, say) or nothing found: the explanations next.
    }
    tried.Mode = SearchMode::FullText;
    SearchOutcome inExplanations = SearchInMode(tried, beforeEach);
    if (inExplanations.status == SearchOutcome::Status::Stopped || !inExplanations.Hits.empty()) {
        return inExplanations;
    }
    return outcome;
}

SearchOutcome DictionaryShelf::SearchInMode(const SearchRequest &request, const BeforeDictionary &beforeEach)
{
    SearchOutcome outcome;
    outcome.FoundAs = request.Mode;
    if (request.Query.empty()) {
        outcome.status = SearchOutcome::Status::EmptyQuery;
        return outcome;
    }
    std::vector<int32_t> slots = request.Slots;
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
    FlagScope running(m_searching);
    if (request.Mode == SearchMode::FullText) {
        FullTextHits found =
            m_fullText.Search(request.Query, request.Fold, request.Limit, slots, Readers(), beforeEach);
        outcome.Hits = std::move(found.Hits);
        if (found.Stopped) {
            outcome.status = SearchOutcome::Status::Stopped;
        }
        return outcome;
    }
    const auto limit = request.Limit > 0 ? static_cast<size_t>(request.Limit) : SIZE_MAX;
    auto mode = static_cast<uint8_t>(request.Mode);
    if (request.Mode == SearchMode::Pinyin) {
        const PinyinQuery pinyin = ParsePinyinQuery(request.Query);
        if (pinyin.kind == PinyinQuery::Kind::Pinyin) {
            SearchPinyin(pinyin, slots, limit, beforeEach, outcome);
            return outcome;
        }
        if (pinyin.kind == PinyinQuery::Kind::NotPinyin) {
            outcome.status = SearchOutcome::Status::NotPinyin;
            return outcome;
        }
        mode = kModeNormal; // a query in Chinese characters is searched as in normal mode
    }
    // Folded: the query folded once here, each dictionary's headwords folded in its index.
    const TraditionalFolder *folder = request.Fold ? SharedTraditionalFolder() : nullptr;
    if (folder != nullptr) {
        m_headwords.Refresh();
    }
    const std::string folded = folder != nullptr ? folder->Fold(request.Query) : std::string();
    const auto full = [&] { return outcome.Hits.size() >= limit; };
    // Room for a list as long as the cap at once: grown by doubling, it took fresh pages for
    // every copy (some thirty page faults for 5000 hits); what is never written is never touched.
    outcome.Hits.reserve(std::min<size_t>(limit, kMaxHits));
    const auto searchOne = [&](int32_t slot, DictionaryReader &reader) {
        if (HeadwordIndex *index = folder != nullptr ? FoldedIndex(slot, reader) : nullptr) {
            std::vector<int32_t> entries;
            index->FindFolded(folded, mode, reader, limit - outcome.Hits.size(), entries);
            for (int32_t entry : entries) {
                outcome.Hits.push_back({slot, entry});
            }
            return true;
        }
        for (int32_t entry = reader.FindFirst(request.Query, mode); entry >= 0; entry = reader.FindNext()) {
            outcome.Hits.push_back({slot, entry});
            if (full()) {
                break;
            }
        }
        return true;
    };
    if (!ForEachDictionary(slots, beforeEach, Readers(), full, searchOne)) {
        outcome.status = SearchOutcome::Status::Stopped;
    }
    return outcome;
}

HeadwordIndex *DictionaryShelf::Index(int32_t slot, const DictionaryReader &reader, bool rebuild)
{
    IndexProgress progress;
    if (m_indexProgress) {
        progress = [this, slot](int64_t done, int64_t total) { m_indexProgress(slot, done, total); };
    }
    if (m_indexGate && (rebuild || !m_headwords.Has(slot))) {
        m_indexGate(slot, DerivedKind::Headwords);
    }
    return m_headwords.Get(slot, reader, progress, rebuild);
}

// With the indexes built in the background, a folded search that finds no index takes the
// folded headwords alone (fast) and leaves the whole index to the background; without, it builds
// the whole index and keeps it for later processes.
HeadwordIndex *DictionaryShelf::FoldedIndex(int32_t slot, const DictionaryReader &reader)
{
    return m_indexGate ? m_headwords.GetFolded(slot, reader) : Index(slot, reader);
}

std::vector<IndexJob> DictionaryShelf::IndexJobs() const
{
    std::vector<IndexJob> jobs;
    for (const bool ticked : {true, false}) {
        for (int32_t slot = 0; slot < SlotCount(); ++slot) {
            if (Slot(slot).Selected == ticked && IsOpen(slot)) {
                for (const DerivedKind kind : {DerivedKind::Headwords, DerivedKind::FullText}) {
                    jobs.push_back({slot, Slot(slot), kind});
                }
            }
        }
    }
    return jobs;
}

bool DictionaryShelf::PrepareIndex(int32_t slot)
{
    m_headwords.Refresh();
    const DictionaryReader *reader = Reader(slot);
    return reader != nullptr && Index(slot, *reader) != nullptr;
}

// Pinyin: every slot's hits whose whole reading matches, in slot order, then every slot's hits
// whose reading only begins with the query; up to the limit. Each group is then put in order of
// the weight codes the indexes keep with their readings, the common word first.
void DictionaryShelf::SearchPinyin(const PinyinQuery &query, const std::vector<int32_t> &slots, size_t limit,
                                   const BeforeDictionary &beforeEach, SearchOutcome &outcome)
{
    std::vector<Hit> prefixHits;
    std::vector<uint32_t> weights, prefixWeights;
    std::vector<std::string_view> headwords, prefixHeadwords;
    PinyinHits found;
    if (limit <= static_cast<size_t>(kMaxHits)) {
        // Room for as many as there may be, rather than lists grown twice over as they come.
        const auto reserve = [limit](auto &...lists) { (lists.reserve(limit), ...); };
        reserve(outcome.Hits, weights, headwords, prefixHits, prefixWeights, prefixHeadwords);
    }
    m_headwords.Refresh();
    bool noTable = false;
    const auto full = [&] { return outcome.Hits.size() >= limit; };
    // The prefix hits listed are those the whole ones leave room for, in the end no more than
    // there is room for now.
    const auto prefixRoom = [&] { return prefixHits.size() < limit - std::min(limit, outcome.Hits.size()); };
    const auto searchOne = [&](int32_t slot, DictionaryReader &reader) {
        HeadwordIndex *index = Index(slot, reader);
        if (index == nullptr) {
            return true;
        }
        if (index->TableStatus() != ReadingTable::Status::Loaded) {
            outcome.status = index->TableStatus() == ReadingTable::Status::Missing
                                 ? SearchOutcome::Status::NoReadings
                                 : SearchOutcome::Status::ReadingsDamaged;
            outcome.Hits.clear();
            noTable = true;
            return false;
        }
        if (!index->FindPinyin(query.Divisions, prefixRoom(), found)) {
            // A part of the index on disk was damaged: built again, never trusted.
            index = Index(slot, reader, true);
            index->FindPinyin(query.Divisions, prefixRoom(), found);
        }
        for (size_t i = 0; i < found.Whole.size() && outcome.Hits.size() < limit; ++i) {
            outcome.Hits.push_back({slot, found.Whole[i]});
            weights.push_back(found.WholeWeights[i]);
            headwords.push_back(found.WholeHeadwords[i]);
        }
        for (size_t i = 0; i < found.Prefix.size() && prefixRoom(); ++i) {
            prefixHits.push_back({slot, found.Prefix[i]});
            prefixWeights.push_back(found.PrefixWeights[i]);
            prefixHeadwords.push_back(found.PrefixHeadwords[i]);
        }
        return true;
    };
    const bool went = ForEachDictionary(slots, beforeEach, Readers(), full, searchOne);
    if (noTable) {
        return; // the reading table cannot be used: no hits
    }
    if (!went) {
        outcome.status = SearchOutcome::Status::Stopped;
    }
    const size_t whole = outcome.Hits.size();
    for (size_t i = 0; i < prefixHits.size() && outcome.Hits.size() < limit; ++i) {
        outcome.Hits.push_back(prefixHits[i]);
        weights.push_back(prefixWeights[i]);
        headwords.push_back(prefixHeadwords[i]);
    }
    OrderByWeight(outcome.Hits, 0, whole, weights, &headwords);
    OrderByWeight(outcome.Hits, whole, outcome.Hits.size(), weights, &headwords);
    m_headwords.KeepListed(outcome.Hits, std::move(headwords)); // listing the hits then reads no titles
}

void DictionaryShelf::SetFullTextObserver(FullTextObserver observer)
{
    observer.BeforeOpen = [this](int32_t slot) {
        if (m_indexGate) {
            m_indexGate(slot, DerivedKind::FullText);
        }
    };
    m_fullText.SetObserver(std::move(observer));
}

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
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>({end, reader->EntryCount(), from + kMaxHits});
    for (int64_t entry = from; entry < to; ++entry) {
        hits.push_back({slot, static_cast<int32_t>(entry)});
    }
    return hits;
}

std::optional<DictionaryShelf::Entry> DictionaryShelf::ReadEntry(const Hit &hit)
{
    const DictionaryReader *reader = Reader(hit.Slot);
    if (reader == nullptr || hit.Entry < 0 || hit.Entry >= reader->EntryCount()) {
        return std::nullopt;
    }
    return Entry{reader->GetTitle(hit.Entry), reader->GetContent(hit.Entry)};
}

const DictionaryReader *DictionaryShelf::Current(int32_t slot) const
{
    if (!IsOpen(slot)) {
        return nullptr;
    }
    return m_readers[static_cast<size_t>(slot)].get();
}

std::string DictionaryShelf::Title(const Hit &hit) const
{
    return std::string(TitleView(hit));
}

std::string_view DictionaryShelf::TitleView(const Hit &hit) const
{
    const DictionaryReader *reader = Current(hit.Slot);
    if (const std::optional<std::string_view> listed = m_headwords.Listed(hit.Slot, reader, hit.Entry)) {
        return *listed;
    }
    if (const std::optional<std::string_view> listed = m_fullText.Listed(hit.Slot, reader, hit.Entry)) {
        return *listed;
    }
    return reader != nullptr ? reader->TitleView(hit.Entry) : std::string_view();
}

// ---- MDict dictionaries ---------------------------------------------------------------------------

MdictOutcome DictionaryShelf::AddMdict(const std::string &path, std::string_view name)
{
    MdictOutcome outcome;
    std::string absolute = path;
    if (!absolute.starts_with('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) {
            absolute = std::string(cwd) + "/" + path;
        }
    }
    const std::string_view extension =
        std::string_view(absolute).substr(absolute.size() - std::min<size_t>(4, absolute.size()));
    if (extension != ".mdx" && extension != ".MDX") {
        outcome.status = MdictOutcome::Status::NotRead;
        outcome.Problem = msg::MdictNotRead(absolute, msg::kMdictNotMdx);
        return outcome;
    }
    const MdictReader reader(absolute);
    if (!reader.IsOpen()) {
        outcome.status = MdictOutcome::Status::NotRead;
        outcome.Problem = reader.Problem();
        return outcome;
    }
    if (SlotCount() >= kMaxSlots) {
        outcome.status = MdictOutcome::Status::TooMany;
        return outcome;
    }
    std::string stored(name);
    if (stored.empty()) {
        // The title the header gives, unless it is the placeholder of an empty title.
        const std::string title = reader.Title();
        if (!title.empty() && title.find("No HTML code allowed") == std::string::npos) {
            stored = FromUtf8(title);
        } else {
            const std::string file = absolute.substr(absolute.rfind('/') + 1);
            stored = FromUtf8(file.substr(0, file.size() - 4));
        }
    }
    const int32_t slot = SlotCount();
    DictionarySlot added = MdictSlot(m_folder, slot, stored, absolute);
    added.Selected = true;
    if (!SaveDescriptor(added)) {
        outcome.status = MdictOutcome::Status::WriteFailed;
        outcome.Descriptor = added.DescriptorPath;
        return outcome;
    }
    m_slots.push_back(std::move(added));
    m_busy[static_cast<size_t>(slot)] = false;
    m_readers[static_cast<size_t>(slot)] = NewReader(Slot(slot));
    m_headwords.Forget(slot);
    m_fullText.ForgetListed(slot);
    outcome.Slot = slot;
    outcome.Entries = reader.EntryCount();
    outcome.Name = ToUtf8(stored);
    return outcome;
}

bool DictionaryShelf::RemoveMdict(int32_t slot)
{
    if (!HasSlot(slot) || !Slot(slot).IsMdict() || Busy()) {
        return false;
    }
    if (::unlink(Slot(slot).DescriptorPath.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    // The full-text indexes follow by themselves: each is kept for the .mdx or index file it was
    // made from, whatever slot that now is.
    if (m_lazy) {
        LoadCatalogueOnly();
    } else {
        Load();
    }
    return true;
}

MdictReader *DictionaryShelf::Mdict(int32_t slot)
{
    if (!HasSlot(slot) || !Slot(slot).IsMdict()) {
        return nullptr;
    }
    return dynamic_cast<MdictReader *>(Reader(slot));
}

std::optional<std::string> DictionaryShelf::EntryHtml(const Hit &hit, std::string &problem)
{
    problem.clear();
    if (!HasSlot(hit.Slot) || !Slot(hit.Slot).IsMdict()) {
        return std::nullopt;
    }
    const MdictReader *reader = Mdict(hit.Slot);
    if (reader == nullptr) {
        const auto *closed = dynamic_cast<const MdictReader *>(m_readers[static_cast<size_t>(hit.Slot)].get());
        problem = closed != nullptr && !closed->Problem().empty() ? closed->Problem() : std::string(msg::kNotOpen);
        return std::nullopt;
    }
    return reader->Html(hit.Entry, problem);
}

CreateOutcome DictionaryShelf::Create(std::string_view name)
{
    CreateOutcome outcome;
    if (SlotCount() >= kMaxSlots) {
        outcome.status = CreateOutcome::Status::TooMany;
        return outcome;
    }
    // The number follows the slot count, moved past any number whose files already exist.
    const int32_t slot = SlotCount();
    m_slots.push_back(CreateDictionaryFiles(m_folder, slot, name));
    const DictionarySlot &created = Slot(slot);
    m_busy[static_cast<size_t>(slot)] = false;
    m_readers[static_cast<size_t>(slot)] = NewReader(created.IndexPath, created.TitlePath, created.ContentPath);
    m_headwords.Forget(slot);
    outcome.Slot = slot;
    if (const int failed = lexivo::SaveCatalogue(m_slots); failed >= 0) {
        outcome.status = CreateOutcome::Status::WriteFailed;
        outcome.Descriptor = Slot(failed).DescriptorPath;
    }
    return outcome;
}

void DictionaryShelf::UndoCreate(int32_t slot)
{
    if (slot < 0 || slot + 1 != SlotCount()) {
        return;
    }
    const auto i = static_cast<size_t>(slot);
    m_readers[i].reset();
    m_busy[i] = false;
    m_headwords.Forget(slot);
    const DictionarySlot &made = Slot(slot);
    for (const std::string *path : {&made.IndexPath, &made.TitlePath, &made.ContentPath}) {
        ::unlink(path->c_str());
    }
    m_slots.pop_back();
    ++m_generation;
}

ImportResult DictionaryShelf::Import(int32_t slot, const std::string &sourcePath, const ImportObserver &observer,
                                     TextEncoding encoding)
{
    return ImportInto(slot, observer, [&](const DictionaryPaths &paths, const ImportObserver &wrapped) {
        return ImportTaggedText(sourcePath, paths, wrapped, encoding);
    });
}

ImportResult
DictionaryShelf::ImportInto(int32_t slot, const ImportObserver &observer,
                            const std::function<ImportResult(const DictionaryPaths &, const ImportObserver &)> &run)
{
    // An MDict dictionary is read where it lies and never written.
    if (!HasSlot(slot) || Busy() || Slot(slot).IsMdict()) {
        ImportResult refused;
        refused.status = ImportResult::Status::Failed;
        return refused;
    }
    const auto i = static_cast<size_t>(slot);
    DictionaryPaths paths;
    if (m_readers[i]) {
        m_readers[i]->GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    } else {
        paths = {Slot(slot).IndexPath, Slot(slot).TitlePath, Slot(slot).ContentPath};
    }

    // From the moment the source is read until the new reader is built the slot has no reader
    // and counts as not open everywhere.
    bool working = false;
    ImportObserver wrapped = observer;
    wrapped.Started = [&](int64_t size) {
        m_busy[i] = true;
        working = true;
        m_readers[i].reset();
        ++m_generation;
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
        ~EndWork()
        {
            if (Working) {
                Shelf.m_readers[Slot] = Shelf.NewReader(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath);
                Shelf.m_busy[Slot] = false;
            }
        }
    };
    ImportResult result;
    {
        EndWork endWork{*this, i, working, paths};
        result = run(paths, wrapped);
    }
    // The files changed: a slot whose headword index is in use (here, or on disk from an earlier
    // run) has it built again now, not at the next search. Other slots get one at first need.
    const bool indexed = m_headwords.Has(slot) || FileExists(DerivedPath(paths.IndexPath, "headwords", ".idx"));
    m_headwords.Forget(slot);
    if (working && indexed) {
        PrepareIndex(slot);
    }
    return result;
}

DictionaryImportOutcome DictionaryShelf::ImportDictionary(const std::string &sourcePath, std::string_view name,
                                                          const ImportObserver &observer, DictionaryFormat format)
{
    DictionaryImportOutcome outcome;
    if (Busy()) {
        outcome.status = DictionaryImportOutcome::Status::Failed;
        outcome.Cause = msg::kImportFailed;
        return outcome;
    }
    // Running out of memory while the source is read makes nothing; while the dictionaries are
    // written, it stops the import like any failed step, with what was written kept.
    DictionaryBuilder builder;
    SourceReport report;
    std::vector<DictionaryBuilder::Volume> volumes;
    try {
        report = ReadDictionarySource(sourcePath, format, builder);
        if (report.Ok && !builder.Entries().empty()) {
            volumes = builder.Volumes(static_cast<size_t>(kMaxEntries));
        }
    } catch (const std::bad_alloc &) {
        builder = DictionaryBuilder();
        report = {};
        report.Ok = false;
        report.Problem = msg::kOutOfMemory;
    }
    if (!report.Ok || builder.Entries().empty()) {
        outcome.status = DictionaryImportOutcome::Status::NotRead;
        outcome.Source = sourcePath;
        outcome.Cause = report.Ok ? std::string(msg::kNoEntriesToImport) : report.Problem;
        if (report.Ok) {
            outcome.Notes = report.Notes;
        }
        return outcome;
    }
    const int32_t free = kMaxSlots - SlotCount();
    if (static_cast<int32_t>(volumes.size()) > free) {
        outcome.status = DictionaryImportOutcome::Status::TooMany;
        outcome.Needed = static_cast<int32_t>(volumes.size());
        outcome.Free = free;
        return outcome;
    }
    std::string base(name);
    if (base.empty()) {
        base = report.Name;
    }
    if (base.empty()) {
        // The last part of the path: a folder's name even when the path ends in '/'.
        std::string_view path = sourcePath;
        while (path.size() > 1 && path.ends_with('/')) {
            path.remove_suffix(1);
        }
        base = FromUtf8(std::string(path.substr(path.rfind('/') + 1)));
    }

    std::vector<std::string> notes = report.Notes;
    if (builder.NoHeadword() > 0) {
        notes.push_back(msg::NoHeadwordNote(builder.NoHeadword()));
    }
    if (builder.Continuations() > 0) {
        notes.push_back(msg::ContinuedNote(builder.LongExplanations(), builder.Continuations()));
    }
    outcome.Total = static_cast<int64_t>(builder.Entries().size());
    if (observer.Started) {
        observer.Started(outcome.Total);
    }
    auto fail = [&](std::string cause) {
        outcome.status = DictionaryImportOutcome::Status::Failed;
        outcome.Cause = std::move(cause);
        return outcome;
    };
    try {
        for (size_t v = 0; v < volumes.size(); ++v) {
            const auto &volume = volumes[v];
            const std::string volumeName = VolumeName(base, v + 1, volumes.size());
            const CreateOutcome created = Create(volumeName);
            if (created.status != CreateOutcome::Status::Done) {
                // A dictionary whose descriptor could not be written would be gone at the next
                // start: it is not kept, and not counted as made. (TooMany made none.)
                UndoCreate(created.Slot);
                return fail(created.Message());
            }
            outcome.Slots.push_back(created.Slot);
            outcome.Names.push_back(ToUtf8(volumeName));
            std::string text = builder.TaggedText(volume.First, volume.End);
            const int64_t before = outcome.Entries;
            const auto size = static_cast<double>(text.size());
            const auto count = static_cast<double>(volume.End - volume.First);
            ImportObserver inner;
            inner.Yield = observer.Yield;
            if (observer.Progress) {
                inner.Progress = [&](int64_t position) {
                    observer.Progress(before + static_cast<int64_t>(static_cast<double>(position) / size * count));
                };
            }
            // The text goes to the tagged import as it is, never through a file.
            const ImportResult result =
                ImportInto(created.Slot, inner, [&](const DictionaryPaths &paths, const ImportObserver &wrapped) {
                    return ImportTaggedBytes(std::move(text), paths, wrapped, TextEncoding::Gb18030);
                });
            outcome.Entries += result.Added;
            if (result.status != ImportResult::Status::Done ||
                result.Added != static_cast<int32_t>(volume.End - volume.First)) {
                return fail(result.status == ImportResult::Status::Done ? std::string(msg::kImportFailed)
                                                                        : result.Message());
            }
            if (observer.Progress) {
                observer.Progress(outcome.Entries);
            }
        }
    } catch (const std::bad_alloc &) {
        return fail(std::string(msg::kImportOutOfMemory));
    }
    // Whole dictionaries take part in searches at once (a failed import's are left for the user
    // to look at and tick).
    for (const int32_t slot : outcome.Slots) {
        SetTicked(slot, true);
    }
    if (auto failure = SaveCatalogue()) {
        notes.push_back(*failure);
    }
    outcome.Notes = std::move(notes);
    return outcome;
}

ExportResult DictionaryShelf::Export(int32_t slot, const std::string &targetPath, const ExportObserver &observer,
                                     TextEncoding encoding)
{
    DictionaryReader *reader = Reader(slot);
    if (reader == nullptr) {
        ExportResult notOpen;
        notOpen.status = ExportResult::Status::NotOpen;
        notOpen.Path = targetPath;
        return notOpen;
    }
    return ExportTaggedText(*reader, targetPath, observer, encoding);
}

// ---- Reading text word by word ------------------------------------------------------------------

const WordTable &DictionaryShelf::Words()
{
    // A missing or damaged table leaves it empty: every word then weighs the same and the longest
    // headwords win.
    return m_tables.Words();
}

const WordTable &DictionaryShelf::Characters()
{
    return m_tables.Characters();
}

uint32_t DictionaryShelf::SplitHeadwords::Find(std::string_view headword) const
{
    const auto it = std::lower_bound(Holders.begin(), Holders.end(), headword,
                                     [](const auto &row, std::string_view text) { return row.first < text; });
    return it != Holders.end() && it->first == headword ? it->second : 0;
}

void DictionaryShelf::GatherHeadwords(uint32_t slotMask, const TraditionalFolder *folder)
{
    // Rebuilding a reader of any slot (another program changed its files, an import) makes the
    // gathered headwords stale; so does a different choice of slots.
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        if ((slotMask & (1u << slot)) != 0) {
            Reader(slot);
        }
    }
    const bool folded = folder != nullptr;
    if (m_splitHeadwords.Generation == m_generation && m_splitHeadwords.SlotMask == slotMask &&
        m_splitHeadwords.Folded == folded) {
        return;
    }
    auto &holders = m_splitHeadwords.Holders;
    auto &owned = m_splitHeadwords.FoldedText;
    holders.clear();
    owned.clear();
    // A headword is kept with its cased letters beyond ASCII upper-cased, as a search compares
    // them: the key of a Latin piece comes upper-cased.
    std::string caseFolded;
    const auto hold = [&](std::string_view headword, uint32_t slotBit) {
        const std::string_view key = FoldCaseBeyondAscii(headword, caseFolded);
        holders.emplace_back(key.data() == headword.data() ? headword : owned.emplace_back(key), slotBit);
    };
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        const DictionaryReader *reader = (slotMask & (1u << slot)) != 0 ? Current(slot) : nullptr;
        if (reader == nullptr) {
            continue;
        }
        // Folded, only the headwords holding something t2s changes go through the converter.
        std::vector<std::string_view> changing;
        for (int32_t entry = 0; entry < reader->EntryCount(); ++entry) {
            if (const std::string_view title = reader->TitleView(entry); !title.empty()) {
                if (folded && folder->MayChange(title)) {
                    changing.push_back(title);
                } else {
                    hold(title, 1u << slot);
                }
            }
        }
        if (!changing.empty()) {
            for (std::string &text : folder->FoldAll(changing)) {
                hold(owned.emplace_back(std::move(text)), 1u << slot);
            }
        }
    }
    std::sort(holders.begin(), holders.end());
    // One row per headword, with the slots of all its rows.
    size_t kept = 0;
    for (size_t i = 0; i < holders.size(); ++i) {
        if (kept > 0 && holders[kept - 1].first == holders[i].first) {
            holders[kept - 1].second |= holders[i].second;
        } else {
            holders[kept++] = holders[i];
        }
    }
    holders.resize(kept);
    m_splitHeadwords.Generation = m_generation;
    m_splitHeadwords.SlotMask = slotMask;
    m_splitHeadwords.Folded = folded;
}

const WordTree &DictionaryShelf::SplitWords(uint32_t slotMask, const TraditionalFolder *folder)
{
    std::vector<std::pair<int32_t, DictionaryPaths>> dictionaries;
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        const DictionaryReader *reader = (slotMask & (1u << slot)) != 0 ? Reader(slot) : nullptr;
        if (reader != nullptr) {
            DictionaryPaths paths;
            reader->GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
            dictionaries.emplace_back(slot, std::move(paths));
        }
    }
    const bool folded = folder != nullptr;
    SplitTree &cached = m_splitTree;
    if (cached.Tree != nullptr && cached.Generation == m_generation && cached.SlotMask == slotMask &&
        cached.Folded == folded) {
        return *cached.Tree;
    }
    // Stamped before anything is read: a file changed meanwhile makes the tree stale, never wrong.
    const std::string tablePath = m_folder + std::string(kWordTableFile);
    const std::string source = StoredWordTree::Source(dictionaries, tablePath, folded);
    const std::string path =
        DerivedPath(m_folder + (folded ? "/split-folded-" : "/split-") + std::to_string(slotMask), "split", ".tree");
    cached.Stored = StoredWordTree::Read(path, source);
    if (cached.Stored) {
        cached.Tree = &cached.Stored->Tree();
    } else {
        GatherHeadwords(slotMask, folder);
        WordTable words;
        // A missing or damaged table leaves it empty: every word then weighs the same and the
        // longest headwords win.
        words.Load(tablePath);
        cached.Built = WordTree::Build(m_splitHeadwords.Holders, words);
        cached.Tree = &cached.Built;
        // The gathered headwords are in the tree now.
        m_splitHeadwords = SplitHeadwords{};
        // A cache folder that cannot be written leaves the tree in memory for this process.
        if (PrepareDerivedFolder(DerivedFolder()) == DerivedFolderState::Usable) {
            SweepDerivedFolderOnce();
            StoredWordTree::Write(path, source, cached.Built);
        }
    }
    cached.Generation = m_generation;
    cached.SlotMask = slotMask;
    cached.Folded = folded;
    return *cached.Tree;
}

DictionaryShelf::SplitOutcome DictionaryShelf::Split(std::string_view utf8, const std::vector<int32_t> &slots,
                                                     bool fold)
{
    uint32_t mask = 0;
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        const bool wanted = slots.empty() ? IsTicked(slot) : std::find(slots.begin(), slots.end(), slot) != slots.end();
        mask |= wanted ? 1u << slot : 0u;
    }
    const TraditionalFolder *folder = fold ? SharedTraditionalFolder() : nullptr;
    const WordTree &tree = SplitWords(mask, folder);

    SplitOutcome outcome;
    CharacterFold foldCharacter;
    if (folder != nullptr) {
        foldCharacter = [folder](std::string_view character) {
            return folder->MayChange(character) ? folder->Fold(character) : std::string(character);
        };
    }
    outcome.Pieces = SplitText(utf8, tree, foldCharacter);
    outcome.Holders.reserve(outcome.Pieces.size());
    for (const SplitPiece &piece : outcome.Pieces) {
        std::vector<int32_t> held;
        const uint32_t mask = piece.Key.empty() ? 0 : tree.Holders(tree.Find(piece.Key));
        held.reserve(static_cast<size_t>(std::popcount(mask))); // one allocation, not one a holder
        for (int32_t slot = 0; slot < SlotCount(); ++slot) {
            if ((mask & (1u << slot)) != 0) {
                held.push_back(slot);
            }
        }
        outcome.Holders.push_back(std::move(held));
    }
    return outcome;
}

} // namespace lexivo
