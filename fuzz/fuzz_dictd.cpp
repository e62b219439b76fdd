// SPDX-License-Identifier: MIT
// The dictd reader over arbitrary files. Input: .index and .dict separated by "#SECTION#"; a
// .dict that starts like a gzip file is inflated first, as .dict.dz is. Checked: a refusal says
// why, and what is gathered obeys the dictionary rules and imports as itself (formatcheck.h).
#include "formatcheck.h"
#include "formats/dictdformat.h"

using namespace lexivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto sections = fuzz::Sections(std::string_view(reinterpret_cast<const char *>(data), size), 2);
    const auto dict = fuzz::AsFile(sections[1]);
    if (!dict) {
        return 0;
    }
    DictionaryBuilder builder;
    const SourceReport report = ReadDictd(sections[0], *dict, builder);
    fuzz::CheckReport(report, builder);
    fuzz::CheckBuilt(builder);
    return 0;
}
