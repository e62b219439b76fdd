// SPDX-License-Identifier: MIT
// Core benchmarks: the search in every mode over 20 dictionaries of 50000 headwords beside the
// floor of one memchr pass over the same title bytes, opening 20 dictionaries, opening and
// searching them once (a search process's work), and the import and export of 50000 entries.
#include "benchdata.h"
#include "dictionaryreader.h"
#include "taggedtext.h"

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
            Readers.push_back(
                std::make_unique<DictionaryReader>(Folder + "index.cd" + n, Folder + "title.cd" + n, Folder + "nr.cd" + n));
            int fd = ::open((Folder + "title.cd" + n).c_str(), O_RDONLY);
            struct stat st{};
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

void BM_Search_Normal_5000(benchmark::State &state) { SearchAll(state, Data().NormalQuery, kModeNormal); }
void BM_Search_Normal_None(benchmark::State &state) { SearchAll(state, Data().NoneQuery, kModeNormal); }
void BM_Search_Exact_5000(benchmark::State &state) { SearchAll(state, Data().ExactQuery, kModeExact); }
void BM_Search_Exact_None(benchmark::State &state) { SearchAll(state, Data().NoneQuery, kModeExact); }
void BM_Search_Include_5000(benchmark::State &state) { SearchAll(state, Data().IncludeQuery, kModeInclude); }
void BM_Search_Include_None(benchmark::State &state) { SearchAll(state, Data().NoneQuery, kModeInclude); }
void BM_Search_Include_OneCharTop(benchmark::State &state) { SearchAll(state, Data().OneCharQuery, kModeInclude); }
BENCHMARK(BM_Search_Normal_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Normal_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Exact_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Exact_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Include_OneCharTop)->Unit(benchmark::kMillisecond);

void BM_Open20Dictionaries(benchmark::State &state)
{
    auto &data = Data();
    for (auto _ : state) {
        std::vector<std::unique_ptr<DictionaryReader>> readers;
        for (int d = 1; d <= kDictionaries; ++d) {
            const std::string n = std::to_string(d);
            readers.push_back(std::make_unique<DictionaryReader>(data.Folder + "index.cd" + n, data.Folder + "title.cd" + n,
                                                      data.Folder + "nr.cd" + n));
        }
        benchmark::DoNotOptimize(readers.back()->EntryCount());
    }
}
BENCHMARK(BM_Open20Dictionaries)->Unit(benchmark::kMillisecond);

// What one lexivo-cli search process does with the dictionaries: open 20 readers and search each
// once (a query with no hit), the first search of every reader.
void BM_OpenAndSearchOnce20_None(benchmark::State &state)
{
    auto &data = Data();
    int64_t hits = 0;
    for (auto _ : state) {
        for (int d = 1; d <= kDictionaries; ++d) {
            const std::string n = std::to_string(d);
            DictionaryReader reader(data.Folder + "index.cd" + n, data.Folder + "title.cd" + n, data.Folder + "nr.cd" + n);
            hits += reader.FindFirst(data.NoneQuery, kModeNormal) >= 0 ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_OpenAndSearchOnce20_None)->Unit(benchmark::kMillisecond);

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

} // namespace

BENCHMARK_MAIN();
