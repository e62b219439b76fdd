// SPDX-License-Identifier: MIT
// The tagged-text import over arbitrary source bytes. The source is imported into a fresh
// dictionary, the dictionary is opened again and every entry is read back and compared with the
// entries the text holds by the format's rules, worked out here on their own. A second import of
// the same text must then append the same entries after the first ones.
#include "checkers.h"
#include "fuzzutil.h"
#include "store/dictionaryreader.h"
#include "store/taggedtext.h"

#include <string>
#include <vector>

using namespace lexivo;
using namespace lexivo::fuzz;

namespace {

void CheckEntries(const DictionaryPaths &paths, const std::vector<TaggedEntry> &entries, size_t copies)
{
    DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    FUZZ_CHECK(reader.EntryCount() == static_cast<int32_t>(entries.size() * copies));
    FUZZ_CHECK(reader.IsOpen() == !entries.empty());
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        const TaggedEntry &entry = entries[static_cast<size_t>(i) % entries.size()];
        FUZZ_CHECK(reader.GetTitle(i) == entry.Headword);
        FUZZ_CHECK(reader.GetContent(i) == WithParagraphs(entry.Explanation));
        const IndexRecord record = reader.Record(i);
        FUZZ_CHECK(record.ContentLength == entry.Explanation.size());
        FUZZ_CHECK(record.TitleLength == (entry.Headword.size() & 0xFFFF));
    }
    // Headwords can be searched for again.
    if (!entries.empty()) {
        const std::string &last = entries.back().Headword;
        bool seen = false;
        for (int32_t e = reader.FindFirst(last, kModeExact); e >= 0; e = reader.FindNext()) {
            FUZZ_CHECK(reader.GetTitle(e) == last);
            seen = seen || e == static_cast<int32_t>(entries.size()) - 1;
        }
        FUZZ_CHECK(seen);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &folder = lexivo::fuzz::WorkFolder();
    const std::string source = folder + "source.txt";
    const DictionaryPaths paths{folder + "index", folder + "title", folder + "content"};
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    WriteFile(source, text);
    WriteFile(paths.IndexPath, {});
    WriteFile(paths.TitlePath, {});
    WriteFile(paths.ContentPath, {});

    // The checker works out entries from the bytes as stored: no conversion from another encoding.
    ImportResult result = ImportTaggedText(source, paths, {}, TextEncoding::Gb18030);
    if (size == 0) {
        FUZZ_CHECK(result.status == ImportResult::Status::SourceOpenFailed);
        FUZZ_CHECK(result.Message() == msg::kSourceOpenFailed);
        return 0;
    }
    int32_t tooLong = 0;
    const std::vector<TaggedEntry> entries = TaggedEntries(text, tooLong);
    // A text of no entry at all (none left out either) is refused, never done.
    const ImportResult::Status status =
        entries.empty() && tooLong == 0 ? ImportResult::Status::NoEntries : ImportResult::Status::Done;
    FUZZ_CHECK(result.status == status);
    FUZZ_CHECK(result.Added == static_cast<int32_t>(entries.size()));
    FUZZ_CHECK(result.TooLong == tooLong);
    FUZZ_CHECK(result.OverCapacity == 0);
    CheckEntries(paths, entries, 1);

    // Imported again, the entries follow the first ones.
    result = ImportTaggedText(source, paths, {}, TextEncoding::Gb18030);
    FUZZ_CHECK(result.status == status);
    FUZZ_CHECK(result.Added == static_cast<int32_t>(entries.size()));
    CheckEntries(paths, entries, 2);

    // Any bytes are recognised as one encoding; GB18030 is kept byte for byte.
    const StoredText stored = ToStored(text, TextEncoding::Auto);
    FUZZ_CHECK(stored.Encoding != TextEncoding::Auto);
    FUZZ_CHECK(stored.Encoding != TextEncoding::Gb18030 || stored.Text == text || text.starts_with("\x84\x31\x95\x33"));
    return 0;
}
