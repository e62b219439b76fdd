// SPDX-License-Identifier: MIT
// The sorted headwords kept in the cache folder, read from any bytes: an image made of headwords
// and then damaged (bytes flipped, cut short), or raw bytes. Whatever the image, opening and
// searching it never reads outside it; an undamaged image answers every search it answers
// (SortedHeadwords::Answers) with exactly the entries the plain per-entry rule gives.
//
// The bytes of an input, read in order (missing bytes read as 0, a text is a 16-bit little-endian
// length and that many bytes):
//   shape        1 byte: bit 0 made of headwords (else the rest up to the patterns is the image),
//                bits 1-2 the first read (32 bytes, 4 KB, 16 KB, the whole image)
//   made:        count (1 byte), then as many headword texts (NULs taken out); edits (1 byte, at
//                most 7), each a position (32 bits) and a byte to flip it with; a cut (32 bits,
//                0: none) at which the image ends
//   raw:         an image text
//   patterns:    count (1 byte, 1-4), then as many texts
#include "fuzzutil.h"
#include "store/headwordscan.h"
#include "store/sortedheadwords.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace lexivo;
using namespace lexivo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const uint8_t shape = in.Byte();
    std::vector<std::string> headwords;
    std::string image;
    bool damaged = true;
    if (shape & 1) {
        const size_t count = in.Byte();
        std::string titles;
        for (size_t i = 0; i < count; ++i) {
            std::string headword = in.Text();
            std::erase(headword, '\0');
            titles += headword + '\0';
            headwords.push_back(std::move(headword));
        }
        image = SortedHeadwords::Build(titles, static_cast<int32_t>(count));
        FUZZ_CHECK(image.empty() == (count == 0));
        const int edits = in.Byte() % 8;
        for (int i = 0; i < edits && !image.empty(); ++i) {
            const size_t at = in.Number(4) % image.size();
            image[at] = static_cast<char>(image[at] ^ in.Byte());
        }
        if (const uint32_t cut = in.Number(4); cut != 0) {
            image.resize(std::min<size_t>(image.size(), cut));
        }
        damaged = edits > 0 || image.size() < SortedHeadwords::Build(titles, static_cast<int32_t>(count)).size();
    } else {
        image = in.Text();
    }
    const size_t firstReads[] = {32, 4096, 16384, image.size()};
    const size_t firstRead = std::min(image.size(), firstReads[(shape >> 1) & 3]);
    auto sorted =
        SortedHeadwords::Open(std::string_view(image).substr(0, firstRead), SortedHeadwords::StringSource(image));
    if (!damaged) {
        FUZZ_CHECK(sorted != nullptr || headwords.empty());
    }
    if (!sorted) {
        return 0;
    }
    const size_t patterns = 1 + in.Byte() % 4;
    for (size_t p = 0; p < patterns; ++p) {
        const std::string pattern = in.Text();
        for (uint8_t mode = 0; mode <= 3; ++mode) {
            std::vector<SortedHeadwords::Hit> hits;
            const bool answered = sorted->Find(pattern, mode, hits);
            FUZZ_CHECK(answered || hits.empty());
            for (const auto &hit : hits) {
                FUZZ_CHECK(hit.Entry >= 0 && hit.Entry < sorted->EntryCount());
            }
            if (damaged) {
                continue;
            }
            FUZZ_CHECK(answered == SortedHeadwords::Answers(pattern, mode));
            if (!answered) {
                continue;
            }
            std::vector<int32_t> found, expected;
            for (const auto &hit : hits) {
                FUZZ_CHECK(hit.Headword == headwords[static_cast<size_t>(hit.Entry)]);
                found.push_back(hit.Entry);
            }
            std::sort(found.begin(), found.end());
            for (size_t e = 0; e < headwords.size(); ++e) {
                if (HeadwordMatches(headwords[e], pattern, mode)) {
                    expected.push_back(static_cast<int32_t>(e));
                }
            }
            FUZZ_CHECK(found == expected);
        }
    }
    return 0;
}
