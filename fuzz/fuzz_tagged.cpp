// SPDX-License-Identifier: MIT
// The tagged-text reader of import-dict over arbitrary bytes: the encoding recognised (UTF-8,
// UTF-16, GB18030), blocks cut without the limits of one dictionary. Checked: a refusal says
// why, a UTF-16 text gives the entries of its UTF-8 twin, and what is gathered obeys the
// dictionary rules and imports as itself (formatcheck.h).
#include "formatcheck.h"
#include "store/encoding.h"

using namespace lexivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    DictionaryBuilder builder;
    const SourceReport report = ReadTaggedSource(bytes, builder);
    fuzz::CheckReport(report, builder);
    fuzz::CheckBuilt(builder);

    // The same text written as UTF-16 and read again gives the same entries (when every byte of
    // it is a character: a byte that is none becomes U+FFFD on the way).
    const StoredText stored = ToStored(bytes, TextEncoding::Auto);
    if (report.Ok && stored.Ok && size < 4096 && FromUtf8(ToUtf8(stored.Text)) == stored.Text) {
        DictionaryBuilder twin;
        const SourceReport again = ReadTaggedSource(FromStored(stored.Text, TextEncoding::Utf16), twin);
        FUZZ_CHECK(again.Ok);
        FUZZ_CHECK(twin.Entries().size() == builder.Entries().size());
        for (size_t i = 0; i < twin.Entries().size(); ++i) {
            FUZZ_CHECK(twin.Entries()[i].Headword == builder.Entries()[i].Headword);
            FUZZ_CHECK(twin.Entries()[i].Explanation == builder.Entries()[i].Explanation);
        }
    }
    return 0;
}
