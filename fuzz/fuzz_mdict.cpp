// SPDX-License-Identifier: MIT
// The MDict reader over arbitrary files. Input: a .mdx, then "#SECTION#" and a .mdd written
// beside it. Checked: a file refused says why and is not open; an open one answers every entry,
// every search mode and every resource name without harm, and its hits are the entries whose
// upper-cased headword matches by the plain per-entry rule, the same through its key index.
#include "formatcheck.h"
#include "formats/mdictreader.h"
#include "store/gbtext.h"
#include "store/headwordscan.h"

#include <cstdio>

using namespace lexivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto sections = fuzz::Sections(std::string_view(reinterpret_cast<const char *>(data), size), 2);
    const std::string mdx = fuzz::WorkFolder() + "d.mdx";
    const std::string mdd = fuzz::WorkFolder() + "d.mdd";
    fuzz::WriteFile(mdx, sections[0]);
    if (sections[1].empty()) {
        std::remove(mdd.c_str());
    } else {
        fuzz::WriteFile(mdd, sections[1]);
    }
    MdictReader reader(mdx);
    if (!reader.IsOpen()) {
        FUZZ_CHECK(!reader.Problem().empty());
        FUZZ_CHECK(reader.FindFirst("A", kModeNormal) == kNotOpen);
        return 0;
    }
    FUZZ_CHECK(reader.Problem().empty());
    std::string problem;
    const int32_t entries = std::min(reader.EntryCount(), 64);
    for (int32_t entry = 0; entry < entries; ++entry) {
        reader.GetContent(entry);
        if (!reader.Html(entry, problem)) {
            FUZZ_CHECK(!problem.empty());
        }
    }
    // A reader over the key index the cache folder would keep gives the same hits and headwords.
    const std::string stamp = "stamp 1\n";
    const std::string cache = fuzz::WorkFolder() + "d.keys";
    fuzz::WriteFile(cache, stamp + reader.Snapshot() + reader.KeyIndex());
    MdictReader cached(mdx, cache, stamp, IdentityOf(mdx));
    FUZZ_CHECK(cached.IsOpen() && cached.FromSnapshot() && cached.EntryCount() == reader.EntryCount());
    const std::string pattern = FoldCase(reader.GetTitle(0).substr(0, 2));
    for (uint8_t mode = 0; mode < 4; ++mode) {
        std::vector<int32_t> expected;
        for (int32_t entry = 0; entry < reader.EntryCount(); ++entry) {
            if (HeadwordMatches(FoldCase(reader.TitleView(entry)), pattern, mode)) {
                expected.push_back(entry);
            }
        }
        std::vector<int32_t> found;
        for (int32_t entry = reader.FindFirst(pattern, mode); entry >= 0; entry = reader.FindNext()) {
            found.push_back(entry);
        }
        FUZZ_CHECK(found == expected);
        std::vector<int32_t> fromIndex;
        for (int32_t entry = cached.FindFirst(pattern, mode); entry >= 0; entry = cached.FindNext()) {
            fromIndex.push_back(entry);
            FUZZ_CHECK(cached.TitleView(entry) == reader.TitleView(entry));
        }
        FUZZ_CHECK(fromIndex == expected);
    }
    for (const char *name : {"a.png", "\\a.css", "x/y.mp3"}) {
        if (!reader.Resource(name, problem)) {
            FUZZ_CHECK(!problem.empty());
        }
    }
    return 0;
}
