// SPDX-License-Identifier: MIT
// The history and favourites files over arbitrary bytes: the lines read are the text's lines
// (any line end, NULs left out), the history keeps its first lines up to the capacity and comes
// back from its file as it was saved, and an added favourite is read back as the last line.
#include "fuzzutil.h"
#include "store/userlists.h"

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

using namespace lexivo;
using lexivo::fuzz::WriteFile;

namespace {

// The text with every line end (CR LF, lone CR, lone LF) made CR LF and the last line ended;
// NULs left out.
std::string Normalised(std::string_view original)
{
    std::string kept(original);
    std::erase(kept, '\0');
    const std::string_view text = kept;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    if (!out.empty() && !out.ends_with("\r\n")) {
        out += "\r\n";
    }
    return out;
}

// A line as the program makes one: no line break and no NUL.
std::string OneLine(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file's text, then 8 bytes that choose the capacity, the query and the headword.
    const size_t tail = std::min<size_t>(size, 8);
    const std::string text(reinterpret_cast<const char *>(data), size - tail);
    FuzzedDataProvider in(data + size - tail, tail);
    const int32_t capacity = in.ConsumeIntegralInRange<int32_t>(-2, 12);
    // A line of the text (to meet one already there) or a piece of the text.
    const std::vector<std::string> lines = SplitLines(text);
    auto pickLine = [&] {
        const size_t pick = in.ConsumeIntegralInRange<size_t>(0, lines.size() + 1);
        if (pick < lines.size()) {
            return lines[pick];
        }
        const size_t start = in.ConsumeIntegralInRange<size_t>(0, text.size());
        return OneLine(text.substr(start, in.ConsumeIntegralInRange<size_t>(0, 24)));
    };
    const std::string query = pickLine();
    const std::string headword = pickLine();
    const std::string &folder = lexivo::fuzz::WorkFolder();

    // Lines.
    for (const std::string &line : lines) {
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }
    FUZZ_CHECK(JoinLines(lines) == Normalised(text));
    FUZZ_CHECK(SplitLines(JoinLines(lines)) == lines);

    // History: the first lines up to the capacity; a query is added once, at the top.
    WriteFile(folder + std::string(kHistoryFile), text);
    std::vector<std::string> history;
    FUZZ_CHECK(LoadHistory(folder, capacity, history) == HistoryLoad::Loaded);
    const size_t kept = std::min(lines.size(), static_cast<size_t>(std::max(capacity, 0)));
    FUZZ_CHECK(history == std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept)));
    const std::vector<std::string> before = history;
    const bool present = std::find(history.begin(), history.end(), query) != history.end();
    const bool added = AddToHistory(history, query, capacity);
    FUZZ_CHECK(added == (!present && capacity > 0));
    std::vector<std::string> want = before;
    if (added) {
        // At the capacity the item at that position goes; the query goes to the top.
        if (want.size() >= static_cast<size_t>(capacity)) {
            want.erase(want.begin() + (capacity - 1));
        }
        want.insert(want.begin(), query);
    }
    FUZZ_CHECK(history == want);
    FUZZ_CHECK(SaveHistory(folder, history));
    std::vector<std::string> loaded;
    FUZZ_CHECK(LoadHistory(folder, 1000, loaded) == HistoryLoad::Loaded);
    FUZZ_CHECK(loaded == history);

    // Favourites: an added headword is the last line, after every line there was.
    const std::string favourites = folder + std::string(kFavouritesFile);
    WriteFile(favourites, text);
    std::vector<std::string> expected = LoadFavourites(folder);
    FUZZ_CHECK(expected == lines);
    FUZZ_CHECK(AppendFavourite(folder, headword));
    expected.push_back(headword);
    FUZZ_CHECK(LoadFavourites(folder) == expected);
    return 0;
}
