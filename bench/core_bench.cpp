// SPDX-License-Identifier: MIT
// Core benchmarks: the search in every mode over 20 dictionaries of 50000 headwords beside the
// floor of one memchr pass over the same title bytes, opening 20 dictionaries, opening and
// searching them once (a search process's work), and the import and export of 50000 entries.
#include "benchdata.h"
#include "search/fulltext.h"
#include "search/shelf.h"
#include "store/dictionaryreader.h"
#include "store/encoding.h"
#include "store/taggedtext.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lexivo;

namespace {

constexpr int kDictionaries = 20;
constexpr int kEntries = 50000;

struct Fixture
{
    std::string Folder;
    std::vector<std::unique_ptr<DictionaryReader>> Readers;
    std::vector<std::pair<const char *, size_t>> Titles; // mapped title files, for the floor
    std::string NormalQuery, ExactQuery, IncludeQuery, OneCharQuery;
    std::string NoneQuery;

    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lexivo-bench-XXXXXX").string();
        Folder = std::string(::mkdtemp(pattern.data())) + "/";
        bench::MakeProgramFolder(Folder, kDictionaries, kEntries);
        for (int d = 1; d <= kDictionaries; ++d) {
            const std::string n = std::to_string(d);
            Readers.push_back(std::make_unique<DictionaryReader>(Folder + "index.cd" + n, Folder + "title.cd" + n,
                                                                 Folder + "nr.cd" + n));
            int fd = ::open((Folder + "title.cd" + n).c_str(), O_RDONLY);
            struct stat st
            {
            };
            ::fstat(fd, &st);
            void *view = ::mmap(nullptr, st.st_size, PROT_READ, MAP_SHARED, fd, 0);
            ::close(fd);
            Titles.emplace_back(static_cast<const char *>(view), st.st_size);
        }
        ChooseQueries();
    }

    ~Fixture() { std::filesystem::remove_all(Folder); }

    // Queries chosen from the data: the prefix and the contained character whose hit counts come
    // closest to 5000, the whole headword closest to 5000, and the most frequent character.
    void ChooseQueries()
    {
        std::map<std::string, int> first, contained, whole;
        for (auto &reader : Readers) {
            for (int32_t e = 0; e < reader->EntryCount(); ++e) {
                std::string_view h = reader->TitleView(e);
                if (h.empty()) {
                    continue;
                }
                ++first[std::string(h.substr(0, 2))];
                ++whole[std::string(h)];
                std::map<std::string, bool> seen;
                for (size_t i = 0; i + 1 < h.size(); i += 2) {
                    seen[std::string(h.substr(i, 2))] = true;
                }
                for (auto &[c, _] : seen) {
                    ++contained[c];
                }
            }
        }
        auto closest = [](const std::map<std::string, int> &counts, int target) {
            std::string best;
            int distance = 1 << 30;
            for (auto &[k, v] : counts) {
                if (std::abs(v - target) < distance) {
                    distance = std::abs(v - target);
                    best = k;
                }
            }
            return best;
        };
        auto most = [](const std::map<std::string, int> &counts) {
            std::string best;
            int top = -1;
            for (auto &[k, v] : counts) {
                if (v > top) {
                    top = v;
                    best = k;
                }
            }
            return best;
        };
        NormalQuery = closest(first, 5000);
        IncludeQuery = closest(contained, 5000);
        ExactQuery = closest(whole, 5000);
        OneCharQuery = most(contained);
        // A four-character word of middling characters that no headword holds.
        NoneQuery = bench::Character(100) + bench::Character(700) + bench::Character(300) + bench::Character(1200);
    }
};

Fixture &Data()
{
    static Fixture fixture;
    return fixture;
}

void SearchAll(benchmark::State &state, const std::string &query, uint8_t mode)
{
    auto &data = Data();
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (auto &reader : data.Readers) {
            for (int32_t e = reader->FindFirst(query, mode); e >= 0; e = reader->FindNext()) {
                ++hits;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["headwords"] = kDictionaries * kEntries;
}

void BM_Floor_MemchrOverTitles(benchmark::State &state)
{
    auto &data = Data();
    for (auto _ : state) {
        // One pass over every title byte: a byte value that never occurs in them.
        const void *found = nullptr;
        for (auto [bytes, size] : data.Titles) {
            found = std::memchr(bytes, 0x01, size);
            benchmark::DoNotOptimize(found);
        }
    }
}
BENCHMARK(BM_Floor_MemchrOverTitles)->Unit(benchmark::kMillisecond);

void BM_Search_Normal_5000(benchmark::State &state)
{
    SearchAll(state, Data().NormalQuery, kModeNormal);
}
void BM_Search_Normal_None(benchmark::State &state)
{
    SearchAll(state, Data().NoneQuery, kModeNormal);
}
void BM_Search_Exact_5000(benchmark::State &state)
{
    SearchAll(state, Data().ExactQuery, kModeExact);
}
void BM_Search_Exact_None(benchmark::State &state)
{
    SearchAll(state, Data().NoneQuery, kModeExact);
}
void BM_Search_Include_5000(benchmark::State &state)
{
    SearchAll(state, Data().IncludeQuery, kModeInclude);
}
void BM_Search_Include_None(benchmark::State &state)
{
    SearchAll(state, Data().NoneQuery, kModeInclude);
}
void BM_Search_Include_OneCharTop(benchmark::State &state)
{
    SearchAll(state, Data().OneCharQuery, kModeInclude);
}
// A query with a letter beyond ASCII (Ü): every headword compares folded. The generated
// headwords hold no such letter (nothing is found), and each reader, having seen that at its
// first search, searches its titles as they are.
void BM_Search_Normal_CaselessNone(benchmark::State &state)
{
    SearchAll(state, FromUtf8("Ü") + Data().NoneQuery, kModeNormal);
}
void BM_Search_Include_CaselessNone(benchmark::State &state)
{
    SearchAll(state, FromUtf8("Ü"), kModeInclude);
}
BENCHMARK(BM_Search_Normal_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Normal_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Exact_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Exact_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_OneCharTop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Normal_CaselessNone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_CaselessNone)->Unit(benchmark::kMillisecond);

void BM_Open20Dictionaries(benchmark::State &state)
{
    auto &data = Data();
    for (auto _ : state) {
        std::vector<std::unique_ptr<DictionaryReader>> readers;
        for (int d = 1; d <= kDictionaries; ++d) {
            const std::string n = std::to_string(d);
            readers.push_back(std::make_unique<DictionaryReader>(
                data.Folder + "index.cd" + n, data.Folder + "title.cd" + n, data.Folder + "nr.cd" + n));
        }
        benchmark::DoNotOptimize(readers.back()->EntryCount());
    }
}
BENCHMARK(BM_Open20Dictionaries)->Unit(benchmark::kMillisecond);

// What one lexivo-cli search process does with the dictionaries: open 20 readers and search each
// once (a query with no hit), the first search of every reader.
void OpenAndSearchOnce20(benchmark::State &state, const std::string &query)
{
    auto &data = Data();
    int64_t hits = 0;
    for (auto _ : state) {
        for (int d = 1; d <= kDictionaries; ++d) {
            const std::string n = std::to_string(d);
            DictionaryReader reader(data.Folder + "index.cd" + n, data.Folder + "title.cd" + n,
                                    data.Folder + "nr.cd" + n);
            hits += reader.FindFirst(query, kModeNormal) >= 0 ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
}
void BM_OpenAndSearchOnce20_None(benchmark::State &state)
{
    OpenAndSearchOnce20(state, Data().NoneQuery);
}
// The same with a letter beyond ASCII: each reader's first search looks at every headword folded.
void BM_OpenAndSearchOnce20_CaselessNone(benchmark::State &state)
{
    OpenAndSearchOnce20(state, FromUtf8("Ü") + Data().NoneQuery);
}
BENCHMARK(BM_OpenAndSearchOnce20_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSearchOnce20_CaselessNone)->Unit(benchmark::kMillisecond);

void BM_Import50000(benchmark::State &state)
{
    auto &data = Data();
    const std::string source = data.Folder + "import.txt";
    {
        std::string text = bench::TaggedText(bench::MakeVocabulary(kEntries, 77));
        FILE *f = std::fopen(source.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    DictionaryPaths paths{data.Folder + "imp.idx", data.Folder + "imp.ttl", data.Folder + "imp.nr"};
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &p : {paths.IndexPath, paths.TitlePath, paths.ContentPath}) {
            FILE *f = std::fopen(p.c_str(), "wb");
            std::fclose(f);
        }
        state.ResumeTiming();
        ImportResult result = ImportTaggedText(source, paths);
        if (result.Added != kEntries) {
            state.SkipWithError("import did not add every entry");
            break;
        }
    }
}
BENCHMARK(BM_Import50000)->Unit(benchmark::kMillisecond);

void BM_Export50000(benchmark::State &state)
{
    auto &data = Data();
    const std::string target = data.Folder + "export.txt";
    for (auto _ : state) {
        ExportResult result = ExportTaggedText(*data.Readers[0], target);
        if (result.status != ExportResult::Status::Done) {
            state.SkipWithError("export failed");
            break;
        }
    }
}
BENCHMARK(BM_Export50000)->Unit(benchmark::kMillisecond);

// ---- Full-text search -------------------------------------------------------------------------
// Over the bundled dictionaries (the program folder of the build, after the lexivo_data target;
// skipped without them) and over the benchmark folder above. The indexes go to a temporary cache
// folder, built once before the timed runs; their build is timed on its own.

struct FullTextCache
{
    std::string Folder;
    FullTextCache()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lexivo-ftcache-XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
        ::setenv("LEXIVO_CACHE_DIR", Folder.c_str(), 1);
    }
    ~FullTextCache() { std::filesystem::remove_all(Folder); }
};

FullTextCache &Cache()
{
    static FullTextCache cache;
    return cache;
}

std::string BundledFolder()
{
    // core_bench lives in <build>/bench, the program folder is <build>/prog.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "prog").string() + "/";
}

DictionaryShelf *BundledShelf()
{
    static std::unique_ptr<DictionaryShelf> shelf = [] {
        Cache();
        auto made = std::make_unique<DictionaryShelf>(BundledFolder());
        made->Load();
        return made;
    }();
    return shelf->SlotCount() > 0 ? shelf.get() : nullptr;
}

void FullTextOver(benchmark::State &state, DictionaryShelf *shelf, const std::string &utf8, bool fold = false)
{
    if (shelf == nullptr) {
        state.SkipWithError("no dictionaries (run the lexivo_data target)");
        return;
    }
    SearchRequest request;
    request.Query = FromUtf8(utf8);
    request.Mode = SearchMode::FullText;
    request.Fold = fold;
    size_t hits = shelf->Search(request).Hits.size(); // builds the indexes when missing
    for (auto _ : state) {
        hits = shelf->Search(request).Hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_FullText_Bundled_Build(benchmark::State &state)
{
    DictionaryShelf *shelf = BundledShelf();
    if (shelf == nullptr) {
        state.SkipWithError("no dictionaries (run the lexivo_data target)");
        return;
    }
    int64_t text = 0, index = 0;
    for (auto _ : state) {
        text = index = 0;
        for (int32_t slot = 0; slot < shelf->SlotCount(); ++slot) {
            const std::string file = FullTextIndexes::IndexFile(shelf->Slot(slot).IndexPath);
            std::filesystem::remove(file);
            DictionaryShelf fresh(shelf->ProgramFolder()); // nothing kept open from earlier runs
            fresh.Load();
            fresh.PrepareFullText(slot);
            text += static_cast<int64_t>(std::filesystem::file_size(shelf->Slot(slot).ContentPath));
            index += static_cast<int64_t>(std::filesystem::file_size(file));
        }
    }
    state.counters["text_MB"] = static_cast<double>(text) / 1e6;
    state.counters["index_MB"] = static_cast<double>(index) / 1e6;
}
BENCHMARK(BM_FullText_Bundled_Build)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_FullText_Bundled(benchmark::State &state, const char *query)
{
    FullTextOver(state, BundledShelf(), query);
}
BENCHMARK_CAPTURE(BM_FullText_Bundled, water, "water")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullText_Bundled, the, "the")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullText_Bundled, shui, "水")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullText_Bundled, mingyue, "明月")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullText_Bundled, phrase, "\"drinking water\"")->Unit(benchmark::kMillisecond);

// 简繁通查: every form of the query's characters is asked for.
void BM_FullText_Bundled_Folded(benchmark::State &state, const char *query)
{
    FullTextOver(state, BundledShelf(), query, true);
}
BENCHMARK_CAPTURE(BM_FullText_Bundled_Folded, shui, "水")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullText_Bundled_Folded, toufa, "頭髮")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullText_Bundled_Folded, many_forms, "發發發發")->Unit(benchmark::kMillisecond);

DictionaryShelf &BenchShelf()
{
    static std::unique_ptr<DictionaryShelf> shelf = [] {
        Cache();
        auto made = std::make_unique<DictionaryShelf>(Data().Folder);
        made->Load();
        return made;
    }();
    return *shelf;
}

void BM_FullText_Bench_Build(benchmark::State &state)
{
    DictionaryShelf &shelf = BenchShelf();
    for (auto _ : state) {
        for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
            shelf.PrepareFullText(slot);
        }
    }
    int64_t text = 0, index = 0;
    for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
        text += static_cast<int64_t>(std::filesystem::file_size(shelf.Slot(slot).ContentPath));
        index +=
            static_cast<int64_t>(std::filesystem::file_size(FullTextIndexes::IndexFile(shelf.Slot(slot).IndexPath)));
    }
    state.counters["entries"] = kDictionaries * kEntries;
    state.counters["text_MB"] = static_cast<double>(text) / 1e6;
    state.counters["index_MB"] = static_cast<double>(index) / 1e6;
}
BENCHMARK(BM_FullText_Bench_Build)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// Few hits: two middling characters in a row; many: the most frequent character.
void BM_FullText_Bench_Few(benchmark::State &state)
{
    FullTextOver(state, &BenchShelf(), ToUtf8(bench::Character(100) + bench::Character(700)));
}
void BM_FullText_Bench_Many(benchmark::State &state)
{
    FullTextOver(state, &BenchShelf(), ToUtf8(bench::Character(0)));
}
BENCHMARK(BM_FullText_Bench_Few)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullText_Bench_Many)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Folded and pinyin search, and the headword index --------------------------------------
#include "language/fold.h"
#include "search/frequency.h"
#include "search/headwordindex.h"
#include "search/shelf.h"

#include <cstdlib>

namespace {

// Through the shelf, over the same 20 dictionaries: each headword mode unfolded and folded with
// the same query (folded within 1.5x is the goal), pinyin queries, and building the 20 headword
// indexes. Pinyin needs the reading table of the data build: $LEXIVO_READINGS, else the one in the
// program folder of this build (build/prog/readings.tbl); without it those benchmarks are skipped.

std::string ReadingTablePath()
{
    if (const char *own = std::getenv("LEXIVO_READINGS")) {
        return own;
    }
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1) + "../prog/readings.tbl";
}

struct ShelfFixture
{
    std::unique_ptr<DictionaryShelf> Shelf;
    bool HasReadings = false;

    ShelfFixture()
    {
        auto &data = Data();
        // The indexes go to the benchmark's own folder, never to the user's cache.
        ::setenv("LEXIVO_CACHE_DIR", (data.Folder + "cache").c_str(), 1);
        HasReadings = std::filesystem::exists(ReadingTablePath());
        if (HasReadings) {
            std::filesystem::copy_file(ReadingTablePath(), data.Folder + "readings.tbl",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        Shelf = std::make_unique<DictionaryShelf>(data.Folder);
        Shelf->Load();
        for (int32_t slot = 0; slot < Shelf->SlotCount(); ++slot) {
            Shelf->PrepareIndex(slot);
        }
    }
};

ShelfFixture &ShelfData()
{
    static ShelfFixture fixture;
    return fixture;
}

void ShelfSearch(benchmark::State &state, const std::string &query, SearchMode mode, bool fold)
{
    auto &shelf = *ShelfData().Shelf;
    SearchRequest request;
    request.Query = query;
    request.Mode = mode;
    request.Fold = fold;
    size_t hits = 0;
    for (auto _ : state) {
        hits = shelf.Search(request).Hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

#define LEXIVO_FOLD_PAIR(name, query, mode)                                                                            \
    void BM_Shelf_##name(benchmark::State &state)                                                                      \
    {                                                                                                                  \
        ShelfSearch(state, Data().query, SearchMode::mode, false);                                                     \
    }                                                                                                                  \
    void BM_Shelf_##name##_Folded(benchmark::State &state)                                                             \
    {                                                                                                                  \
        ShelfSearch(state, Data().query, SearchMode::mode, true);                                                      \
    }                                                                                                                  \
    BENCHMARK(BM_Shelf_##name)->Unit(benchmark::kMillisecond);                                                         \
    BENCHMARK(BM_Shelf_##name##_Folded)->Unit(benchmark::kMillisecond);

LEXIVO_FOLD_PAIR(Normal_5000, NormalQuery, Normal)
LEXIVO_FOLD_PAIR(Normal_None, NoneQuery, Normal)
LEXIVO_FOLD_PAIR(Exact_5000, ExactQuery, Exact)
LEXIVO_FOLD_PAIR(Exact_None, NoneQuery, Exact)
LEXIVO_FOLD_PAIR(Include_5000, IncludeQuery, Include)
LEXIVO_FOLD_PAIR(Include_None, NoneQuery, Include)
LEXIVO_FOLD_PAIR(Include_OneCharTop, OneCharQuery, Include)

// The generated headwords draw on GB2312's level-1 characters, which are ordered by pinyin: the
// most frequent read a, ai, an, ... Queries from the heaviest (every headword reading a...) to
// one no headword reads.
void BM_Pinyin(benchmark::State &state, const char *query)
{
    if (!ShelfData().HasReadings) {
        state.SkipWithError("no reading table: run the data build or set LEXIVO_READINGS");
        return;
    }
    ShelfSearch(state, query, SearchMode::Pinyin, false);
}
BENCHMARK_CAPTURE(BM_Pinyin, a, "a")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pinyin, ai4, "ai4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pinyin, anbao, "anbao")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pinyin, xian, "xian")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pinyin, zhongguo, "zhongguo")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pinyin, zhong1guo2ren2, "zhong1guo2ren2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pinyin, none_biang, "biang")->Unit(benchmark::kMicrosecond);

// Building the headword indexes of the 20 dictionaries (1,000,000 headwords) and writing them;
// the reading table and the frequency tables beside it (and their weight codes) are loaded once
// before, as a shelf loads them once for all its slots.
void BM_HeadwordIndex_Build20(benchmark::State &state)
{
    auto &data = Data();
    ReadingTable::Status status = ReadingTable::Status::Missing;
    const auto table = ReadingTable::Load(ReadingTablePath(), status);
    const std::string tables = ReadingTablePath().substr(0, ReadingTablePath().rfind('/') + 1);
    WordTable words, characters;
    words.Load(tables + std::string(kWordTableFile));
    characters.Load(tables + std::string(kCharacterTableFile));
    const WeightCodes codes(words, characters);
    TraditionalFolder *folder = TraditionalFolder::Shared();
    const std::string out = data.Folder + "built/";
    uint64_t bytes = 0;
    size_t keys = 0;
    for (auto _ : state) {
        bytes = 0;
        keys = 0;
        for (size_t d = 0; d < data.Readers.size(); ++d) {
            auto index =
                HeadwordIndex::Build(*data.Readers[d], table.get(), status, folder, {&words, &characters, &codes});
            const std::string path = out + "headwords-" + std::to_string(d) + ".idx";
            if (!index->Write(path, SourceStamp{}, 0)) {
                state.SkipWithError("the index could not be written");
                return;
            }
            keys += index->KeyCount();
        }
    }
    for (const auto &file : std::filesystem::directory_iterator(out)) {
        bytes += file.file_size();
    }
    state.counters["MB_on_disk"] = static_cast<double>(bytes) / 1e6;
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["table_loaded"] = table ? 1 : 0;
}
BENCHMARK(BM_HeadwordIndex_Build20)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading the reading table, which a build needs once.
void BM_ReadingTable_Load(benchmark::State &state)
{
    if (!std::filesystem::exists(ReadingTablePath())) {
        state.SkipWithError("no reading table");
        return;
    }
    for (auto _ : state) {
        ReadingTable::Status status;
        auto table = ReadingTable::Load(ReadingTablePath(), status);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ReadingTable_Load)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
