// SPDX-License-Identifier: MIT
// Splitting a pasted paragraph into words over the dictionaries of a program folder: by default
// the bundled ones in build/prog (LEXIVO_BENCH_FOLDER names another folder). LEXIVO_SPLIT_TEXTS
// names UTF-8 text files (separated by ':') split whole, one call each (bench/split_compare.py
// sets it to the texts it compares with jieba).
#include "search/shelf.h"
#include "store/fileutil.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// About 200 characters of ordinary news prose.
const std::string kParagraph =
    "国家统计局今天发布数据显示，今年前三季度国内生产总值同比增长百分之五，经济运行总体平稳，"
    "就业形势基本稳定，居民消费价格温和上涨。专家认为，随着一系列政策措施落地见效，市场信心逐步"
    "恢复，消费需求持续释放，新兴产业发展势头良好，研究生命科学的企业和高校合作日益紧密。"
    "与此同时，外部环境依然复杂严峻，部分行业面临较大压力，需要进一步巩固经济回升向好的基础，"
    "推动高质量发展取得新的成效，为明年经济工作打下坚实基础。";

std::string Folder()
{
    const char *folder = std::getenv("LEXIVO_BENCH_FOLDER");
    return folder != nullptr ? folder : "build/prog";
}

void SplitParagraph(benchmark::State &state)
{
    lexivo::DictionaryShelf shelf(Folder());
    shelf.Load();
    if (shelf.TickedCount() == 0) {
        state.SkipWithError("no ticked dictionary in the folder: build the bundled data first");
        return;
    }
    shelf.Split("预热"); // the headwords are gathered once, on the first split
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = shelf.Split(kParagraph).Pieces.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(SplitParagraph)->Unit(benchmark::kMillisecond);

// The first split of a process: reading the word table and gathering every headword.
void FirstSplit(benchmark::State &state)
{
    for (auto _ : state) {
        lexivo::DictionaryShelf shelf(Folder());
        shelf.Load();
        benchmark::DoNotOptimize(shelf.Split(kParagraph).Pieces.size());
    }
}
BENCHMARK(FirstSplit)->Unit(benchmark::kMillisecond);

// One call over a whole text file, the word tree read or built before.
void SplitFile(benchmark::State &state, const std::string &path)
{
    std::string text;
    if (!lexivo::ReadWholeFile(path, text)) {
        state.SkipWithError("cannot read the text");
        return;
    }
    lexivo::DictionaryShelf shelf(Folder());
    shelf.Load();
    shelf.Split("预热");
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = shelf.Split(text).Pieces.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *texts = std::getenv("LEXIVO_SPLIT_TEXTS"); texts != nullptr) {
        std::string list = texts;
        for (size_t at = 0; at < list.size();) {
            const size_t end = std::min(list.find(':', at), list.size());
            const std::string path = list.substr(at, end - at);
            if (!path.empty()) {
                benchmark::RegisterBenchmark(("SplitFile/" + std::filesystem::path(path).stem().string()).c_str(),
                                             SplitFile, path)
                    ->Unit(benchmark::kMillisecond);
            }
            at = end + 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
