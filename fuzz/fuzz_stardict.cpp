// SPDX-License-Identifier: MIT
// The StarDict reader over arbitrary files. Input: .ifo, .idx, .syn and .dict separated by
// "#SECTION#"; an .idx or .dict that starts like a gzip file is inflated first, as .idx.gz and
// .dict.dz are. Checked: a refusal says why, and what is gathered obeys the dictionary rules and
// imports as itself (formatcheck.h).
#include "formatcheck.h"
#include "formats/stardictformat.h"

using namespace lexivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto sections = fuzz::Sections(std::string_view(reinterpret_cast<const char *>(data), size), 4);
    StarDictFiles files;
    files.Ifo = sections[0];
    auto idx = fuzz::AsFile(sections[1]);
    auto dict = fuzz::AsFile(sections[3]);
    if (!idx || !dict) {
        return 0; // a damaged gzip file is refused before the reader sees it
    }
    files.Idx = std::move(*idx);
    files.Syn = sections[2];
    files.Dict = std::move(*dict);
    DictionaryBuilder builder;
    const SourceReport report = ReadStarDict(files, builder);
    fuzz::CheckReport(report, builder);
    fuzz::CheckBuilt(builder);
    return 0;
}
