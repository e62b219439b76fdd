// SPDX-License-Identifier: MIT
// What the fuzz targets of the other formats' readers check on what a reader gathered: every
// entry obeys the rules of dictionarybuilder.h, and the tagged text made of them imports into a
// dictionary as exactly those entries, none left out and nothing left over.
#pragma once

#include "formats/importformats.h"
#include "fuzzutil.h"
#include "store/dictionarybuilder.h"
#include "store/dictionaryreader.h"
#include "store/taggedtext.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo::fuzz {

inline void CheckReport(const SourceReport &report, const DictionaryBuilder &builder)
{
    // A refusal says why and gathers nothing.
    FUZZ_CHECK(report.Ok || (!report.Problem.empty() && builder.Entries().empty()));
}

inline void CheckBuilt(const DictionaryBuilder &builder)
{
    const auto &entries = builder.Entries();
    for (const auto &entry : entries) {
        FUZZ_CHECK(!entry.Headword.empty());
        FUZZ_CHECK(entry.Explanation.size() <= kMaxContentLength);
        for (const std::string *text : {&entry.Headword, &entry.Explanation}) {
            FUZZ_CHECK(text->find('\0') == std::string::npos);
            FUZZ_CHECK(text->find("<#") == std::string::npos);
        }
        FUZZ_CHECK(entry.Headword.find_first_of("\r\n\t") == std::string::npos);
        FUZZ_CHECK(entry.Headword.front() != ' ' && entry.Headword.back() != ' ');
    }
    // Every dictionary of the cut holds at most 50000 entries and they follow one another.
    size_t next = 0;
    for (const auto &volume : builder.Volumes(static_cast<size_t>(kMaxEntries))) {
        FUZZ_CHECK(volume.First == next && volume.End > volume.First);
        FUZZ_CHECK(volume.End - volume.First <= static_cast<size_t>(kMaxEntries));
        next = volume.End;
    }
    FUZZ_CHECK(next == entries.size());
    if (entries.empty() || entries.size() > 2000) {
        return; // the import of large inputs would only slow the fuzzing down
    }
    const std::string &folder = WorkFolder();
    const std::string source = folder + "built.txt";
    const DictionaryPaths paths{folder + "index", folder + "title", folder + "content"};
    WriteFile(source, builder.TaggedText(0, entries.size()));
    WriteFile(paths.IndexPath, {});
    WriteFile(paths.TitlePath, {});
    WriteFile(paths.ContentPath, {});
    const ImportResult result = ImportTaggedText(source, paths, {}, TextEncoding::Gb18030);
    FUZZ_CHECK(result.status == ImportResult::Status::Done);
    FUZZ_CHECK(result.Added == static_cast<int32_t>(entries.size()));
    FUZZ_CHECK(result.TooLong == 0 && result.OverCapacity == 0 && result.LeftOver.empty());
    DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    FUZZ_CHECK(reader.EntryCount() == static_cast<int32_t>(entries.size()));
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        const auto &entry = entries[static_cast<size_t>(i)];
        FUZZ_CHECK(reader.GetTitle(i) == entry.Headword);
        // The import drops blanks and line breaks at the end of an explanation.
        FUZZ_CHECK(reader.Record(i).ContentLength == TrimTrailing(entry.Explanation).size());
    }
}

/// The sections of an input, separated by "#SECTION#"; missing ones are empty.
inline std::vector<std::string> Sections(std::string_view data, size_t count)
{
    constexpr std::string_view separator = "#SECTION#";
    std::vector<std::string> sections;
    while (sections.size() + 1 < count) {
        const size_t at = data.find(separator);
        if (at == std::string_view::npos) {
            break;
        }
        sections.emplace_back(data.substr(0, at));
        data.remove_prefix(at + separator.size());
    }
    sections.emplace_back(data);
    sections.resize(count);
    return sections;
}

/// A section as a reader's file gives it: inflated when it starts like a gzip file (nullopt
/// when it cannot be), else as it is.
inline std::optional<std::string> AsFile(const std::string &section)
{
    if (section.starts_with("\x1F\x8B")) {
        Inflated inflated = Inflate(section, size_t{16} << 20);
        if (inflated.status != Inflated::Status::Done) {
            return std::nullopt;
        }
        return std::move(inflated.Bytes);
    }
    return section;
}

} // namespace lexivo::fuzz
