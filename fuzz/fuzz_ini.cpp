// SPDX-License-Identifier: MIT
// The descriptor's INI form over arbitrary text: reading any key never fails, a key written is
// read back as written, a write changes no other key, the text survives being written and read
// again, the data-file values never lead out of the program folder, and a non-zero number never
// reads as 0.
#include "fuzzutil.h"
#include "store/catalogue.h"

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

using namespace lexivo;

namespace {

// A section or key name the INI form can hold: no blanks at its ends, no '=', ']' or line break,
// not starting with ';' or '['. Some pieces are two-byte characters, one with an ASCII letter as
// its second byte, which must not be folded.
std::string Name(FuzzedDataProvider &in)
{
    static const char *const pieces[] = {"A",
                                         "a",
                                         "N",
                                         "n",
                                         "E",
                                         "e",
                                         "Sumara",
                                         "NAME",
                                         "INDEXFILE",
                                         "SELECTED",
                                         "_",
                                         "0",
                                         "1",
                                         ".",
                                         "\xB2\xE2",
                                         "\x81"
                                         "a",
                                         "\x81"
                                         "A",
                                         "x y"};
    std::string name;
    const int count = in.ConsumeIntegralInRange<int>(1, 3);
    for (int i = 0; i < count; ++i) {
        name += pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
    }
    return name;
}

char Fold(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal without regard to ASCII case (also across the second byte of a two-byte character, so
// this says "may be equal").
bool MaybeSameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Only zeros in the digits of a number's text: the one way it may read as 0.
bool AllZeros(std::string_view text)
{
    text = TrimBlanks(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

const char kMissing[] = "\x01missing";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text, then 16 bytes that choose the names, the value and a number.
    const size_t tail = std::min<size_t>(size, 16);
    const std::string text(reinterpret_cast<const char *>(data), size - tail);
    FuzzedDataProvider in(data + size - tail, tail);
    const std::string section = Name(in);
    const std::string key = Name(in);
    const std::string otherSection = Name(in);
    const std::string otherKey = Name(in);
    // Values that need care when written, or a piece of the text.
    static const char *const values[] = {"", " padded ", "\"quoted\"", "two\r\nlines", "\t", "\"", "=x", ";x", "[x]"};
    const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(values));
    std::string value;
    if (pick < std::size(values)) {
        value = values[pick];
    } else {
        const size_t start = in.ConsumeIntegralInRange<size_t>(0, text.size());
        value = text.substr(start, in.ConsumeIntegralInRange<size_t>(0, 40));
    }
    const int32_t number = in.ConsumeIntegral<int32_t>();

    // Numbers.
    FUZZ_CHECK(ParseProfileInteger(std::to_string(number)) == number);
    if (number >= 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(number));
        FUZZ_CHECK(ParseProfileInteger(hex) == number);
    }
    for (std::string_view candidate : {std::string_view(value), std::string_view(text)}) {
        const auto parsed = ParseProfileInteger(candidate);
        FUZZ_CHECK(!parsed || *parsed != 0 || AllZeros(candidate));
    }

    IniFile ini;
    ini.Parse(text);

    // A descriptor read from the text: data-file values stay inside the program folder.
    const std::string folder = "/prog/";
    for (const char *field : {"INDEXFILE", "TITLEFILE", "NRFILE", "NAME"}) {
        const std::string read = ini.ReadString(kDescriptorSection, field);
        if (const auto path = ResolveDataValue(folder, read)) {
            FUZZ_CHECK(path->starts_with(folder) && path->size() > folder.size());
            FUZZ_CHECK(path->find('\\') == std::string::npos && path->find('\0') == std::string::npos);
            const std::string rest = "/" + path->substr(folder.size()) + "/";
            FUZZ_CHECK(rest.find("/../") == std::string::npos);
        }
    }
    (void)ini.ReadInteger(kDescriptorSection, "SELECTED", 0);

    // The text as written and read again reads the same.
    IniFile again;
    again.Parse(ini.Text());
    FUZZ_CHECK(again.Text() == ini.Text());
    for (const std::string *s : {&section, &otherSection}) {
        for (const std::string *k : {&key, &otherKey}) {
            FUZZ_CHECK(again.ReadString(*s, *k, kMissing) == ini.ReadString(*s, *k, kMissing));
        }
        FUZZ_CHECK(again.HasSection(*s) == ini.HasSection(*s));
    }

    // A write is read back, survives the text, and leaves other keys alone.
    const std::string untouchedSameSection = ini.ReadString(section, otherKey, kMissing);
    const std::string untouchedOtherSection = ini.ReadString(otherSection, key, kMissing);
    ini.WriteString(section, key, value);
    std::string expected = value;
    std::replace(expected.begin(), expected.end(), '\r', ' ');
    std::replace(expected.begin(), expected.end(), '\n', ' ');
    FUZZ_CHECK(ini.ReadString(section, key, kMissing) == expected);
    FUZZ_CHECK(ini.HasSection(section));
    if (!MaybeSameName(key, otherKey)) {
        FUZZ_CHECK(ini.ReadString(section, otherKey, kMissing) == untouchedSameSection);
    }
    if (!MaybeSameName(section, otherSection)) {
        FUZZ_CHECK(ini.ReadString(otherSection, key, kMissing) == untouchedOtherSection);
    }
    again.Parse(ini.Text());
    FUZZ_CHECK(again.ReadString(section, key, kMissing) == expected);
    return 0;
}
