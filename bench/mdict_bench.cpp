// SPDX-License-Identifier: MIT
// MDict dictionaries read in place, against a native dictionary of 50000 entries: adding a
// 300,000-entry .mdx (entries 200 bytes to 200 KB, zlib), an exact search, showing an entry, and
// the memory the open dictionary takes (counter rss_mb). The .mdx is written once to
// $LEXIVO_BENCH_DIR (default /tmp/lexivo-mdict-bench) by the tests' MDict writer.
#include "benchdata.h"
#include "search/shelf.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "testsupport.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace lexivo;

namespace {

// Both the number of generated headwords and the number of .mdx entries written, so entry i
// carries headword i.
constexpr int kEntries = 300000;

// Called by several benchmarks; it creates the prog and native subfolders on each call, which is
// harmless when they already exist.
std::string Folder()
{
    const char *dir = std::getenv("LEXIVO_BENCH_DIR");
    std::string folder = dir != nullptr ? dir : "/tmp/lexivo-mdict-bench";
    std::filesystem::create_directories(folder + "/prog");
    std::filesystem::create_directories(folder + "/native");
    return folder;
}

// The second field of statm is the resident size in pages; for example, 25600 pages of 4096 bytes
// give 100 MB.
double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Built once, through Get; both files are written only when absent, so later runs reuse them as
// they are.
struct Data
{
    std::string Mdx;
    std::string Query;  // UTF-8, the 5000th key
    std::string Native; // a program folder with one 50000-entry dictionary
    std::string NativeQuery;
    Data()
    {
        const std::string folder = Folder();
        Mdx = folder + "/big.mdx";
        const bench::Vocabulary words = bench::MakeVocabulary(kEntries, 7);
        // Taken from the same vocabulary as the written keys, so an exact search finds it.
        Query = ToUtf8(words.Headwords[5000]);
        if (!std::filesystem::exists(Mdx)) {
            std::vector<std::pair<std::string, std::string>> entries;
            entries.reserve(kEntries);
            for (int i = 0; i < kEntries; ++i) {
                // Most entries short, one in 300 long: 200 bytes to 200 KB.
                const size_t size =
                    i % 300 == 0 ? 200000 - static_cast<size_t>(i % 7) * 20000 : 200 + (i * 7919) % 1800;
                std::string html = "<div class=\"e\"><b>" + ToUtf8(words.Headwords[static_cast<size_t>(i)]) + "</b> ";
                // Whole explanations are appended until the target size is reached, so an entry
                // can end somewhat past it.
                while (html.size() < size) {
                    html += ToUtf8(words.Explanations[static_cast<size_t>((i + html.size()) % kEntries)]) + " <br>";
                }
                entries.emplace_back(ToUtf8(words.Headwords[static_cast<size_t>(i)]), html + "</div>");
            }
            test::MdictOptions options;
            // 300000 keys in blocks of 2000 make 150 key blocks.
            options.KeysPerBlock = 2000;
            options.RecordBlockBytes = 64 * 1024;
            test::WriteBytes(Mdx, test::MakeMdict(entries, options));
        }
        Native = folder + "/native/";
        // The presence of cd1.ini is taken to mean that the native folder is already made.
        if (!std::filesystem::exists(Native + "cd1.ini")) {
            bench::MakeProgramFolder(Native, 1, 50000);
        }
        DictionaryShelf shelf(Native);
        shelf.Load();
        // Entry 5000 of the single dictionary, matching the 5000th key used for the .mdx.
        NativeQuery = std::string(shelf.Title({0, 5000}));
    }
};

const Data &Get()
{
    static const Data data;
    return data;
}

void BM_Mdict_Add300k(benchmark::State &state)
{
    const Data &data = Get();
    const std::string prog = Folder() + "/prog/";
    for (auto _ : state) {
        DictionaryShelf shelf(prog);
        shelf.Load();
        // Each round starts from a freshly loaded shelf over the prog folder; the removal below is
        // untimed so that the next round starts from the same state.
        const MdictOutcome added = shelf.AddMdict(data.Mdx, "big");
        if (added.status != MdictOutcome::Status::Done) {
            state.SkipWithError(added.Message().c_str());
            return;
        }
        state.PauseTiming();
        shelf.RemoveMdict(added.Slot);
        state.ResumeTiming();
    }
}

void ExactSearch(benchmark::State &state, const std::string &folder, const std::string &query, bool mdict)
{
    DictionaryShelf shelf(folder);
    shelf.Load();
    if (mdict) {
        shelf.AddMdict(Get().Mdx, "big");
    }
    SearchRequest request;
    request.Query = FoldCase(query);
    request.Mode = SearchMode::Exact;
    // The last slot: the .mdx just added, or the native folder's only dictionary.
    request.Slots = {shelf.SlotCount() - 1};
    size_t hits = 0;
    for (auto _ : state) {
        hits = shelf.Search(request).Hits.size();
    }
    state.counters["hits"] = static_cast<double>(hits);
    // Dropped again so that later benchmarks see the prog folder without it.
    if (mdict) {
        shelf.RemoveMdict(shelf.SlotCount() - 1);
    }
}

void BM_Search_Exact_Mdict300k(benchmark::State &state)
{
    ExactSearch(state, Folder() + "/prog/", FromUtf8(Get().Query), true);
}

void BM_Search_Exact_Native50k(benchmark::State &state)
{
    ExactSearch(state, Get().Native, Get().NativeQuery, false);
}

void BM_Mdict_ShowEntry(benchmark::State &state)
{
    const Data &data = Get();
    const double before = ResidentMb();
    MdictReader reader(data.Mdx);
    const double opened = ResidentMb();
    std::string problem;
    int32_t entry = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // Entries far apart: each in a record block not yet read.
        entry = (entry + 7919) % reader.EntryCount();
        const auto html = reader.Html(entry, problem);
        bytes += html ? html->size() : 0;
        benchmark::DoNotOptimize(html);
    }
    // Both memory counters are measured from before the reader was opened.
    state.counters["rss_open_mb"] = opened - before;
    state.counters["rss_after_mb"] = ResidentMb() - before;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(BM_Mdict_Add300k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Search_Exact_Mdict300k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Exact_Native50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mdict_ShowEntry)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
