// SPDX-License-Identifier: MIT
// The CC-CEDICT reader over arbitrary text: it never fails without saying why, and what it
// gathers obeys the dictionary rules and imports as itself (formatcheck.h).
#include "formatcheck.h"
#include "formats/cedictformat.h"

using namespace lexivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DictionaryBuilder builder;
    const SourceReport report = ReadCedict(std::string_view(reinterpret_cast<const char *>(data), size), builder);
    fuzz::CheckReport(report, builder);
    fuzz::CheckBuilt(builder);
    return 0;
}
