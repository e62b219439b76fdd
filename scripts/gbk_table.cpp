// SPDX-License-Identifier: MIT
// Writes the C++ tables of the two-byte GB18030 characters as the system's iconv converts them
// (store/encoding.cpp converts those itself and leaves every other sequence to iconv):
//   kTwoByteToUnicode  for lead bytes 0x81-0xFE and trail bytes 0x40-0xFE, the one code point of
//                      the basic plane beyond ASCII iconv makes of the two bytes; 0 where it
//                      makes none
//   kUnicodeToTwoByte  code point << 16 | the two bytes, sorted: the characters iconv writes as
//                      those two bytes
//   kFourByteRuns      the four-byte sequences of the basic plane (0x81308130-0x8431A439) by their
//                      number from the first: runs of consecutive numbers that iconv makes into
//                      consecutive code points, each its first number and first code point (0 for
//                      a run iconv makes nothing of)
//   kFourByteBeyond    whether iconv makes of every sequence 0x90308130-0xE3329A35 the code
//                      point 0x10000 + its number from the first, as the standard has it
// Usage: gbk_table OUTPUT_HEADER
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Convert(iconv_t cd, const std::string &input)
{
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
    char *outPtr = out;
    size_t outLeft = sizeof out;
    if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        return {};
    }
    return std::string(out, static_cast<size_t>(outPtr - out));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gbk_table OUTPUT_HEADER\n");
        return 2;
    }
    iconv_t decode = ::iconv_open("UTF-16LE", "GB18030");
    iconv_t encode = ::iconv_open("GB18030", "UTF-16LE");
    if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open GB18030");
        return 1;
    }
    std::vector<uint32_t> forward, backward;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string unit = Convert(decode, bytes);
            uint32_t cp = 0;
            if (unit.size() == 2) {
                cp = static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8;
                if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    cp = 0;
                }
            }
            forward.push_back(cp);
            if (cp != 0 && Convert(encode, unit) == bytes) {
                backward.push_back(cp << 16 | lead << 8 | trail);
            }
        }
    }
    // Four-byte sequences: the number of one from the first, and back.
    const auto fourBytes = [](uint32_t number) {
        return std::string{static_cast<char>(number / 12600 + 0x81), static_cast<char>(number / 1260 % 10 + 0x30),
                           static_cast<char>(number / 10 % 126 + 0x81), static_cast<char>(number % 10 + 0x30)};
    };
    const auto codeOf = [&](const std::string &unit) -> uint32_t {
        if (unit.size() == 2) {
            const uint32_t cp = static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8;
            return cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : cp;
        }
        if (unit.size() == 4) {
            const uint32_t high = static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8;
            const uint32_t low = static_cast<unsigned char>(unit[2]) | static_cast<unsigned char>(unit[3]) << 8;
            if (high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                return 0x10000 + ((high - 0xD800) << 10 | (low - 0xDC00));
            }
        }
        return 0;
    };
    std::vector<std::pair<uint32_t, uint32_t>> runs; // first number, first code point
    uint32_t previous = 0;
    for (uint32_t number = 0; number < 39420; ++number) {
        const uint32_t cp = codeOf(Convert(decode, fourBytes(number)));
        const bool continues = number > 0 && (cp == 0 ? previous == 0 : previous != 0 && cp == previous + 1);
        if (!continues) {
            runs.emplace_back(number, cp);
        }
        previous = cp;
    }
    bool beyond = true;
    constexpr uint32_t kBeyondFirst = 15 * 12600; // 0x90308130
    for (uint32_t number = 0; number <= 0x10FFFF - 0x10000 && beyond; ++number) {
        beyond = codeOf(Convert(decode, fourBytes(kBeyondFirst + number))) == 0x10000 + number;
    }
    std::vector<uint32_t> sorted = backward;
    std::sort(sorted.begin(), sorted.end());
    FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated by scripts/gbk_table.cpp from the system's iconv: do not edit.\n#pragma once\n"
                      "#include <cstdint>\nnamespace lexivo::gbk {\n");
    std::fprintf(out, "inline constexpr uint16_t kTwoByteToUnicode[%zu] = {", forward.size());
    for (size_t i = 0; i < forward.size(); ++i) {
        std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n" : "", forward[i]);
    }
    std::fprintf(out, "\n};\ninline constexpr uint32_t kUnicodeToTwoByte[%zu] = {", sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        std::fprintf(out, "%s%uu,", i % 8 == 0 ? "\n" : "", sorted[i]);
    }
    std::fprintf(out, "\n};\nstruct FourByteRun\n{\n    uint32_t Number;\n    uint32_t Code;\n};\n");
    std::fprintf(out, "inline constexpr FourByteRun kFourByteRuns[%zu] = {", runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        std::fprintf(out, "%s{%u, %u},", i % 6 == 0 ? "\n" : " ", runs[i].first, runs[i].second);
    }
    std::fprintf(out, "\n};\ninline constexpr bool kFourByteBeyond = %s;\n", beyond ? "true" : "false");
    std::fprintf(out, "} // namespace lexivo::gbk\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
