// SPDX-License-Identifier: MIT
// The full-text index file of a dictionary as the cache folder keeps it, made of rows and tokens
// and then damaged (bytes flipped, cut short). Whatever the file, opening and searching it never
// reads outside it; an undamaged file gives every token's rows, positions, codes and headwords
// exactly as they were written (the codes and headwords a word's list carries too).
//
// The bytes of an input, read in order (missing bytes read as 0, a text is a 16-bit little-endian
// length and that many bytes):
//   rows         count (1 byte), then per row: its code step (1 byte, added to the code before
//                plus one), its headword text, its token count (1 byte) and per token a text (a
//                token of one byte: a character; else a word) and a flag byte (bit 0: on the
//                position of the token before)
//   edits        count (1 byte, at most 7), each a position (32 bits) and a byte to flip it with
//   cut          32 bits, 0: none: the file ends there
//   queries      count (1 byte, 1-8), then per query a text and a flag byte (bit 0: positions)
#include "fuzzutil.h"
#include "search/derived.h"
#include "search/fulltextfile.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace lexivo;
using namespace lexivo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    SourceStamp stamp;
    stamp.Index.Size = 12;
    stamp.BuilderVersion = 2;
    constexpr uint64_t kTables = 0x5151;
    FullTextFileWriter writer;
    const size_t rows = in.Byte();
    std::vector<int64_t> codes;
    std::vector<std::string> titles;
    std::map<std::string, std::set<uint32_t>> rowsOf; // what each token's list must hold
    int64_t code = 0;
    for (size_t row = 0; row < rows; ++row) {
        code += 1 + in.Byte();
        std::string title = in.Text();
        writer.AddRow(code, title);
        codes.push_back(code);
        titles.push_back(std::move(title));
        const size_t tokens = in.Byte() % 16;
        for (size_t t = 0; t < tokens; ++t) {
            std::string token = in.Text();
            const bool same = (in.Byte() & 1) != 0;
            if (token.empty()) {
                continue;
            }
            writer.AddToken(token, same, token.size() > 1);
            rowsOf[token].insert(static_cast<uint32_t>(row));
        }
    }
    std::string bytes = writer.Finish(stamp, kTables);
    const std::string whole = bytes;
    const int edits = in.Byte() % 8;
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const size_t at = in.Number(4) % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ in.Byte());
    }
    if (const uint32_t cut = in.Number(4); cut != 0) {
        bytes.resize(std::min<size_t>(bytes.size(), cut));
    }
    const bool damaged = bytes != whole;
    auto file = FullTextFile::FromBytes(bytes, stamp, kTables, static_cast<uint32_t>(rows));
    if (!damaged) {
        FUZZ_CHECK(file != nullptr);
    }
    if (!file) {
        return 0;
    }
    const size_t queries = 1 + in.Byte() % 8;
    for (size_t q = 0; q < queries; ++q) {
        const std::string token = in.Text();
        const bool positions = (in.Byte() & 1) != 0;
        const FullTextPostings *postings = nullptr;
        const bool found = file->Find(token, positions, postings);
        if (!found) {
            FUZZ_CHECK(damaged); // a block or list failed its check
            continue;
        }
        std::vector<uint32_t> listed;
        for (size_t i = 0; i < postings->Rows.size(); ++i) {
            const uint32_t row = postings->Rows[i];
            if (!damaged) {
                FUZZ_CHECK(row < rows);
            }
            if (positions && !damaged) {
                FUZZ_CHECK(postings->PositionStart.size() == postings->Rows.size() + 1);
                const uint32_t from = postings->PositionStart[i], to = postings->PositionStart[i + 1];
                FUZZ_CHECK(from < to && to <= postings->Positions.size());
                FUZZ_CHECK(std::is_sorted(postings->Positions.begin() + from, postings->Positions.begin() + to));
            }
            if (i < postings->Codes.size() && i < postings->Titles.size() && !damaged) {
                FUZZ_CHECK(postings->Codes[i] == codes[row] && postings->Titles[i] == titles[row]);
            }
            if (row < rows) {
                int64_t rowCode = 0;
                std::string_view title;
                if (file->Row(row, rowCode, title)) {
                    FUZZ_CHECK(damaged || (rowCode == codes[row] && title == titles[row]));
                } else {
                    FUZZ_CHECK(damaged);
                }
            }
            listed.push_back(row);
        }
        if (!damaged) {
            const auto wanted = rowsOf.find(token);
            const std::vector<uint32_t> expected =
                wanted == rowsOf.end() ? std::vector<uint32_t>{}
                                       : std::vector<uint32_t>(wanted->second.begin(), wanted->second.end());
            FUZZ_CHECK(listed == expected);
        }
        file->Forget(q % 2 == 0 ? 0 : 1 << 20);
    }
    return 0;
}
