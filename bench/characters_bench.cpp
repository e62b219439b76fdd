// SPDX-License-Identifier: MIT
// The character look-ups over the tables of a program folder built by the data build:
//
//   characters_bench PROGRAM_DIR CHARACTERS_FILE [--benchmark_...]
//
// First the recognition quality: every fifth of the first 2,500 characters of CHARACTERS_FILE
// (characters in order of frequency, one at the start of each line, e.g. Jun Da's list of the
// hanzi package: bench/README.md) that strokes.dat holds is drawn from its stroke medians, as
// stored and distorted as a hand would (each axis scaled by up to ±20%, shifted, every point
// jittered by up to 3% of the box, each stroke lengthened or shortened at both ends by up to 10%,
// paths sampled every 10 units as a mouse gives them), and the share of right characters among
// the first 1, 5 and 10 candidates is printed. Then Google Benchmark times the candidates after a
// stroke, a radical's character list and a component search of two parts.
#include "characters/charactertable.h"
#include "characters/handwriting.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

using namespace lexivo;

namespace {

std::string g_folder;
std::unique_ptr<CharacterTable> g_table;
std::unique_ptr<StrokeData> g_strokes;
std::vector<char32_t> g_sample; // the characters of the quality measurement

// A path through the points, a point every 10 units, as a pointer's moves give it.
InkStroke Densified(const InkStroke &stroke)
{
    InkStroke out;
    for (size_t i = 0; i + 1 < stroke.size(); ++i) {
        const InkPoint a = stroke[i], b = stroke[i + 1];
        const int steps = std::max(1, static_cast<int>(std::hypot(b.X - a.X, b.Y - a.Y) / 10));
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            out.push_back({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t});
        }
    }
    out.push_back(stroke.back());
    return out;
}

std::vector<InkStroke> Distorted(const std::vector<InkStroke> &strokes, std::mt19937 &random)
{
    std::uniform_real_distribution<float> scale(0.8f, 1.2f), shift(-60, 60), jitter(-30, 30), stretch(-0.1f, 0.1f);
    const float sx = scale(random), sy = scale(random), dx = shift(random), dy = shift(random);
    std::vector<InkStroke> out;
    for (const InkStroke &median : strokes) {
        InkStroke stroke = median;
        if (stroke.size() >= 2) { // lengthen or shorten both ends along the stroke
            for (auto [end, next] : {std::pair<size_t, size_t>{0, 1}, {stroke.size() - 1, stroke.size() - 2}}) {
                const float by = stretch(random);
                const InkPoint a = stroke[end], b = stroke[next];
                stroke[end] = {a.X - (b.X - a.X) * by, a.Y - (b.Y - a.Y) * by};
            }
        }
        stroke = Densified(stroke);
        for (InkPoint &p : stroke) {
            p = {500 + (p.X - 500) * sx + dx + jitter(random), 500 + (p.Y - 500) * sy + dy + jitter(random)};
        }
        out.push_back(std::move(stroke));
    }
    return out;
}

void MeasureQuality()
{
    std::mt19937 random(20261217);
    for (bool distort : {false, true}) {
        size_t top1 = 0, top5 = 0, top10 = 0;
        for (char32_t c : g_sample) {
            std::vector<InkStroke> strokes = g_strokes->StrokesOf(c);
            strokes = distort ? Distorted(strokes, random) : strokes;
            const auto candidates = g_strokes->Recognise(strokes, 10);
            for (size_t i = 0; i < candidates.size(); ++i) {
                if (candidates[i].Character == c) {
                    top1 += i < 1, top5 += i < 5, top10 += 1;
                }
            }
        }
        const double n = static_cast<double>(g_sample.size());
        std::printf("%s, %zu characters: first %.1f%%, among 5 %.1f%%, among 10 %.1f%%\n",
                    distort ? "distorted" : "as stored", g_sample.size(), 100 * top1 / n, 100 * top5 / n,
                    100 * top10 / n);
    }
}

void BM_CandidatesAfterAStroke(benchmark::State &state)
{
    // 清 drawn stroke by stroke: the candidates after each of its 11 strokes.
    std::mt19937 random(7);
    const std::vector<InkStroke> strokes = Distorted(g_strokes->StrokesOf(U'清'), random);
    size_t drawn = 0;
    for (auto _ : state) {
        drawn = drawn % strokes.size() + 1;
        benchmark::DoNotOptimize(
            g_strokes->Recognise(std::vector<InkStroke>(strokes.begin(), strokes.begin() + drawn), 10));
    }
}
BENCHMARK(BM_CandidatesAfterAStroke)->Unit(benchmark::kMillisecond);

void BM_RadicalCharacters(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_table->CharactersOfRadical(85)); // 水: 3,700 characters
    }
}
BENCHMARK(BM_RadicalCharacters)->Unit(benchmark::kMillisecond);

void BM_ComponentsOfTwoParts(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_table->WithComponents(U"口木"));
    }
}
BENCHMARK(BM_ComponentsOfTwoParts)->Unit(benchmark::kMillisecond);

// The first use: both files read and prepared.
void BM_LoadTables(benchmark::State &state)
{
    for (auto _ : state) {
        CharacterTable::Status tableStatus;
        StrokeData::Status strokeStatus;
        benchmark::DoNotOptimize(CharacterTable::Load(g_folder + std::string(kCharacterTableName), tableStatus));
        benchmark::DoNotOptimize(StrokeData::Load(g_folder + std::string(kStrokeDataName), strokeStatus));
    }
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: characters_bench PROGRAM_DIR CHARACTERS_FILE [--benchmark_...]\n");
        return 2;
    }
    g_folder = std::string(argv[1]) + "/";
    const std::string &folder = g_folder;
    CharacterTable::Status tableStatus;
    StrokeData::Status strokeStatus;
    g_table = CharacterTable::Load(folder + std::string(kCharacterTableName), tableStatus);
    g_strokes = StrokeData::Load(folder + std::string(kStrokeDataName), strokeStatus);
    if (!g_table || !g_strokes) {
        std::fprintf(stderr, "characters_bench: no character tables in %s (build the bundled data)\n", argv[1]);
        return 1;
    }
    std::ifstream list(argv[2]);
    std::string line;
    for (size_t rank = 0; std::getline(list, line) && rank < 2500;) {
        // the first character of the line, or of its second field (Jun Da's "1<TAB>的<TAB>...")
        const size_t tab = line.find('\t');
        const std::u32string text = DecodeUtf8(tab == std::string::npos ? line : line.substr(tab + 1));
        if (text.empty()) {
            continue;
        }
        if (rank++ % 5 == 0 && !g_strokes->StrokesOf(text.front()).empty()) {
            g_sample.push_back(text.front());
        }
    }
    MeasureQuality();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
