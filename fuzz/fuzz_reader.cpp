// SPDX-License-Identifier: MIT
// The reader over arbitrary index, title and content files. Every answer of DictionaryReader is compared with
// the plain rule worked out here from the raw bytes: a match run must list exactly the entries
// whose headword matches, in index order, whichever of its scans the reader takes.
//
// An input is either three raw files or a list of headwords laid out as the import lays them out
// (the reader then takes its fast scans over the whole title file), possibly damaged afterwards:
// offsets moved, the last NUL dropped, a partial record added, or the list repeated past the
// reader's capacity of 50000 entries. Its bytes, read in order (missing bytes read as 0, a missing
// text as empty; a text is a 16-bit little-endian length and that many bytes):
//   shape          1 byte: bit 0 laid out, bits 1 and 7 both set: past the capacity, bit 2 last
//                  NUL dropped, bit 3 partial record added, bits 4-6 number of offset edits
//   raw:           title text, content text, index text
//   laid out:      count (1 byte, at most 48), then per headword: headword text, explanation
//                  text, length byte (0: the explanation's length, else a 16-bit length follows)
//   edits:         per edit: kind (1 byte), entry (16 bits), value (32 bits)
//   partial:       length (1 byte, 1-11) and that many bytes
//   patterns:      count (1 byte, 1-4), then per pattern: 0 and a text, or 1 and a piece of a
//                  headword (headword number, start and length bytes, then a text appended)
//   outside:       one more entry number (32 bits) for the reads outside the range
#include "checkers.h"
#include "fuzzutil.h"
#include "store/dictionaryreader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace lexivo;
using namespace lexivo::fuzz;

namespace {

using Files = DataFiles;

// Layout verdicts kept in memory, as the cache folder keeps them between processes, with the
// sorted headwords of consecutive titles.
class MemoryMemo : public LayoutMemo
{
public:
    std::optional<LayoutVerdict> Recall(const std::string &, const FileVersion &index,
                                        const FileVersion &title) override
    {
        if (!(Index == index && Title == title && Verdict)) {
            return std::nullopt;
        }
        LayoutVerdict verdict{*Verdict, nullptr};
        if (*Verdict) {
            verdict.Sorted = SortedHeadwords::Open(Sorted, SortedHeadwords::StringSource(Sorted));
        }
        return verdict;
    }
    void Remember(const std::string &, const FileVersion &index, const FileVersion &title, bool consecutive,
                  std::string_view titles) override
    {
        Index = index;
        Title = title;
        Verdict = consecutive;
        Sorted = consecutive ? SortedHeadwords::Build(titles, static_cast<int32_t>(CountNuls(titles))) : "";
    }

private:
    FileVersion Index, Title;
    std::optional<bool> Verdict;
    std::string Sorted;
};

void SetTitleOffset(Files &files, size_t entry, int32_t offset)
{
    unsigned char *at = reinterpret_cast<unsigned char *>(files.Index.data()) + entry * kIndexRecordSize;
    IndexRecord record = DecodeRecord(at);
    record.TitleOffset = offset;
    EncodeRecord(record, at);
}

// Headwords and explanations one after another, each with its NUL, as the import writes them;
// past the capacity the headwords come again and again, each copy stored anew.
Files LaidOut(Input &in, uint8_t shape, std::vector<std::string> &headwords)
{
    const size_t kinds = std::min<size_t>(in.Byte(), 48);
    std::vector<std::string> explanations;
    std::vector<int32_t> lengths;
    for (size_t i = 0; i < kinds; ++i) {
        std::string headword = in.Text();
        std::erase(headword, '\0');
        headwords.push_back(std::move(headword));
        explanations.push_back(in.Text());
        // A length of its own may run past the explanation or the file.
        lengths.push_back(in.Byte() == 0 ? -1 : static_cast<int32_t>(in.Number(2)));
    }
    if (kinds == 0) {
        return {};
    }
    size_t entries = kinds;
    if ((shape & 0x82) == 0x82) {
        entries = static_cast<size_t>(kMaxEntries) + in.Byte() % 41;
    }
    return LayOut(headwords, explanations, lengths, entries);
}

int32_t TitleOffsetOf(const Files &files, size_t entry)
{
    return DecodeRecord(reinterpret_cast<const unsigned char *>(files.Index.data()) + entry * kIndexRecordSize)
        .TitleOffset;
}

// Damage of the kinds a broken dictionary shows.
void Damage(Input &in, uint8_t shape, Files &files)
{
    const size_t entries = files.Index.size() / kIndexRecordSize;
    const int edits = (shape >> 4) & 7;
    for (int i = 0; i < edits && entries > 0; ++i) {
        const uint8_t kind = in.Byte();
        const size_t entry = in.Number(2) % entries;
        const uint32_t value = in.Number(4);
        const auto size = static_cast<uint32_t>(files.Title.size());
        switch (kind % 5) {
        case 0:
            SetTitleOffset(files, entry, static_cast<int32_t>(value)); // anywhere
            break;
        case 1:
            SetTitleOffset(files, entry, static_cast<int32_t>(value % std::max(size, 1u))); // inside the file
            break;
        case 2:
            SetTitleOffset(files, entry, static_cast<int32_t>(size)); // just past its end
            break;
        case 3: // the offset of the entry before: not ascending
            SetTitleOffset(files, entry, TitleOffsetOf(files, entry > 0 ? entry - 1 : entries - 1));
            break;
        default: // one byte into the headword
            SetTitleOffset(files, entry, TitleOffsetOf(files, entry) + 1);
            break;
        }
    }
    if ((shape & 4) != 0 && !files.Title.empty() && files.Title.back() == '\0') {
        files.Title.pop_back(); // the last headword runs to the end of the file
    }
    if ((shape & 8) != 0) {
        const size_t length = 1 + in.Byte() % (kIndexRecordSize - 1);
        for (size_t i = 0; i < length; ++i) {
            files.Index.push_back(static_cast<char>(in.Byte()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const uint8_t shape = in.Byte();
    Files files;
    std::vector<std::string> headwords;
    if ((shape & 1) != 0) {
        files = LaidOut(in, shape, headwords);
    } else {
        files.Title = in.Text();
        files.Content = in.Text();
        files.Index = in.Text();
    }
    Damage(in, shape, files);

    // Patterns: pieces of stored headwords (so that runs find something), and raw bytes, which
    // may hold a NUL; the reader cuts a pattern at its first NUL.
    std::vector<std::string> patterns;
    const int count = 1 + in.Byte() % 4;
    for (int i = 0; i < count; ++i) {
        if (in.Byte() % 2 == 1 && !headwords.empty()) {
            const std::string &from = headwords[in.Byte() % headwords.size()];
            const size_t start = std::min<size_t>(in.Byte(), from.size());
            std::string piece = from.substr(start, in.Byte());
            piece += in.Text();
            patterns.push_back(std::move(piece));
        } else {
            patterns.push_back(in.Text());
        }
    }
    const auto another = static_cast<int32_t>(in.Number(4));

    const std::string &folder = lexivo::fuzz::WorkFolder();
    WriteFile(folder + "index", files.Index);
    WriteFile(folder + "title", files.Title);
    WriteFile(folder + "content", files.Content);
    DictionaryReader reader(folder + "index", folder + "title", folder + "content");

    const size_t entries = std::min(files.Index.size() / kIndexRecordSize, static_cast<size_t>(kMaxEntries));
    FUZZ_CHECK(reader.EntryCount() == static_cast<int32_t>(entries));
    FUZZ_CHECK(reader.IsOpen() == !files.Title.empty());

    // Headwords and explanations of every entry; nothing for numbers outside the range.
    for (size_t entry = 0; entry < entries; ++entry) {
        const std::string_view plain =
            reader.IsOpen() ? PlainHeadword(files.Index, files.Title, entry) : std::string_view{};
        FUZZ_CHECK(reader.TitleView(static_cast<int32_t>(entry)) == plain);
        // The copies and the explanations of a full dictionary are sampled: they take the same path.
        if (entry < 256 || entry + 64 >= entries || entry % 997 == 0) {
            FUZZ_CHECK(reader.GetTitle(static_cast<int32_t>(entry)) == plain);
            FUZZ_CHECK(reader.GetContent(static_cast<int32_t>(entry)) ==
                       PlainContent(files.Index, files.Content, entry));
        }
    }
    const int32_t outside[] = {-1,     reader.EntryCount(), reader.EntryCount() + 1, kMaxEntries, INT32_MIN, INT32_MAX,
                               another};
    for (int32_t entry : outside) {
        if (entry >= 0 && entry < reader.EntryCount()) {
            continue;
        }
        FUZZ_CHECK(reader.GetTitle(entry).empty());
        FUZZ_CHECK(reader.TitleView(entry).empty());
        FUZZ_CHECK(reader.GetContent(entry).empty());
    }

    // Match runs in every mode value against the plain rule.
    std::vector<int32_t> expected;
    std::vector<int32_t> found;
    if (entries > 1000) {
        patterns.resize(1); // runs over a full dictionary take their time
    }
    for (const std::string &pattern : patterns) {
        for (unsigned mode = 0; mode <= 255; ++mode) {
            int32_t first = reader.FindFirst(pattern, static_cast<uint8_t>(mode));
            if (!reader.IsOpen()) {
                FUZZ_CHECK(first == kNotOpen);
                FUZZ_CHECK(reader.FindNext() == kNotOpen);
                continue;
            }
            expected = PlainMatches(files.Index, files.Title, entries, pattern, mode);
            found.clear();
            int32_t entry = first;
            while (entry >= 0 && found.size() <= entries) {
                found.push_back(entry);
                entry = reader.FindNext();
            }
            FUZZ_CHECK(entry == kNoMatch);
            FUZZ_CHECK(found == expected);
            // The end of a run stays the end.
            FUZZ_CHECK(reader.FindNext() == kNoMatch);
            FUZZ_CHECK(reader.FindNext() == kNoMatch);
        }
    }

    // The first search of a reader that trusts the layout verdict an earlier reader kept (titles
    // found consecutive are searched without their index) finds what the plain rule finds, and
    // hands out the hits' headwords.
    MemoryMemo memo;
    DictionaryReader(folder + "index", folder + "title", folder + "content", &memo).FindFirst("", kModeExact);
    for (const std::string &pattern : patterns) {
        for (uint8_t mode : {kModeNormal, kModeExact, kModeInclude}) {
            DictionaryReader later(folder + "index", folder + "title", folder + "content", &memo);
            expected = PlainMatches(files.Index, files.Title, entries, pattern, mode);
            found.clear();
            for (int32_t entry = later.FindFirst(pattern, mode); entry >= 0 && found.size() <= entries;
                 entry = later.FindNext()) {
                found.push_back(entry);
            }
            FUZZ_CHECK(found == expected || !later.IsOpen());
            for (const int32_t entry : found) {
                FUZZ_CHECK(later.TitleView(entry) ==
                           PlainHeadword(files.Index, files.Title, static_cast<size_t>(entry)));
            }
        }
    }
    return 0;
}
