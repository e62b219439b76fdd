// SPDX-License-Identifier: MIT
#include "checkers.h"

#include "store/dictionaryreader.h"
#include "store/gbtext.h"

#include <cstring>

namespace lexivo::fuzz {

namespace {

// The hot paths below use plain memory functions: std::string and std::string_view members are
// instantiated in the instrumented targets too, and the linker may pick those copies.

int32_t Int32At(const char *p)
{
    // Builds the value from four bytes taken lowest first, so the result does not depend on host
    // byte order or alignment; bytes 01 00 00 00 give 1.
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

IndexRecord RecordAt(std::string_view index, size_t entry)
{
    // Record `entry` begins entry * kIndexRecordSize bytes into the index, so callers keep entry
    // below index.size() / kIndexRecordSize.
    return DecodeRecord(reinterpret_cast<const unsigned char *>(index.data()) + entry * kIndexRecordSize);
}

bool SameBytes(const char *a, const char *b, size_t n)
{
    // A zero length answers true before memcmp is reached, because an empty view's data pointer
    // may be null and passing null to memcmp is undefined even for zero bytes.
    return n == 0 || std::memcmp(a, b, n) == 0;
}

bool Matches(std::string_view headword, std::string_view pattern, unsigned mode)
{
    const size_t h = headword.size(), p = pattern.size();
    // In kModeNormal an empty pattern matches every headword, since p <= h always holds.
    switch (mode) {
    case kModeNormal:
        return p <= h && SameBytes(headword.data(), pattern.data(), p);
    case kModeExact:
        return p == h && SameBytes(headword.data(), pattern.data(), p);
    case kModeInclude:
        // The bound at + p <= h keeps each comparison inside the headword; when the pattern is
        // longer than the headword the loop never runs and the answer is false.
        for (size_t at = 0; at + p <= h; ++at) {
            if (SameBytes(headword.data() + at, pattern.data(), p) && IsCharBoundary(headword, at)) {
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

std::string Trimmed(std::string_view text)
{
    // Only trailing spaces, CRs and LFs go; leading ones and tabs stay, so "cat \r\n" becomes
    // "cat".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

DataFiles LayOut(const std::vector<std::string> &headwords, const std::vector<std::string> &explanations,
                 const std::vector<int32_t> &lengths, size_t entries)
{
    // A first pass sums the sizes so each buffer is sized once before the copies; each piece
    // counts one extra byte for its NUL, so headwords {"a", "bc"} over 3 entries give 2 + 3 + 2 =
    // 7.
    size_t titleSize = 0, contentSize = 0;
    for (size_t i = 0; i < entries; ++i) {
        titleSize += headwords[i % headwords.size()].size() + 1;
        contentSize += explanations[i % explanations.size()].size() + 1;
    }
    DataFiles files;
    files.Index.resize(entries * kIndexRecordSize);
    files.Title.resize(titleSize);
    files.Content.resize(contentSize);
    char *index = files.Index.data();
    char *title = files.Title.data();
    char *content = files.Content.data();
    size_t titleAt = 0, contentAt = 0;
    for (size_t i = 0; i < entries; ++i) {
        const std::string &headword = headwords[i % headwords.size()];
        const std::string &explanation = explanations[i % explanations.size()];
        // Every vector is cycled with i % size, so all three must be non-empty.
        const int32_t length = lengths[i % lengths.size()];
        IndexRecord record;
        record.TitleOffset = static_cast<int32_t>(titleAt);
        record.TitleLength = static_cast<uint16_t>(headword.size());
        record.ContentOffset = static_cast<int32_t>(contentAt);
        // A non-negative length is stored as given, so a record can claim more or fewer bytes than
        // were written; the uint16_t cast keeps only its low 16 bits.
        record.ContentLength = static_cast<uint16_t>(length < 0 ? explanation.size() : size_t(length));
        EncodeRecord(record, reinterpret_cast<unsigned char *>(index + i * kIndexRecordSize));
        std::memcpy(title + titleAt, headword.data(), headword.size());
        titleAt += headword.size();
        title[titleAt++] = '\0';
        std::memcpy(content + contentAt, explanation.data(), explanation.size());
        contentAt += explanation.size();
        content[contentAt++] = '\0';
    }
    return files;
}

std::string_view PlainHeadword(std::string_view index, std::string_view title, size_t entry)
{
    // The offset is the record's first four bytes; no length from the record is used, and the
    // headword ends at the next NUL.
    const int32_t offset = Int32At(index.data() + entry * kIndexRecordSize);
    if (offset < 0 || static_cast<size_t>(offset) >= title.size()) {
        return {};
    }
    const char *start = title.data() + offset;
    const size_t rest = title.size() - static_cast<size_t>(offset);
    const void *nul = std::memchr(start, 0, rest);
    // Without a NUL the headword runs to the end of the title file.
    return {start, nul ? static_cast<size_t>(static_cast<const char *>(nul) - start) : rest};
}

std::string PlainContent(std::string_view index, std::string_view content, size_t entry)
{
    const IndexRecord record = RecordAt(index, entry);
    if (record.ContentOffset < 0 || static_cast<size_t>(record.ContentOffset) >= content.size()) {
        return {};
    }
    // substr clamps the length to what is left, so a ContentLength past the end yields the file's
    // tail, which is then cut at its first NUL.
    std::string_view text = content.substr(static_cast<size_t>(record.ContentOffset), record.ContentLength);
    return WithParagraphs(std::string(text.substr(0, text.find('\0'))));
}

std::vector<int32_t> PlainMatches(std::string_view index, std::string_view title, size_t entries,
                                  std::string_view pattern, unsigned mode)
{
    // The pattern is cut at its first NUL, so "ab\0c" searches for "ab".
    if (const void *nul = std::memchr(pattern.data(), 0, pattern.size())) {
        pattern = {pattern.data(), static_cast<size_t>(static_cast<const char *>(nul) - pattern.data())};
    }
    std::vector<int32_t> hits;
    if (mode > kModeInclude) {
        return hits;
    }
    hits.reserve(entries);
    for (size_t entry = 0; entry < entries; ++entry) {
        if (Matches(PlainHeadword(index, title, entry), pattern, mode)) {
            hits.push_back(static_cast<int32_t>(entry));
        }
    }
    return hits;
}

std::string WithParagraphs(std::string text)
{
    // Searching again from p is enough, since the replacement holds no '<' and cannot start a new
    // match.
    for (size_t p = text.find("</P>"); p != std::string::npos; p = text.find("</P>", p)) {
        text.replace(p, 4, "\r\n\r\n");
    }
    return text;
}

std::vector<TaggedEntry> TaggedEntries(std::string_view text, int32_t &tooLong)
{
    constexpr std::string_view block = "<#BLOCK>", nr = "<#NR>", hz = "<#HZ>";
    text = text.substr(0, text.find('\0'));
    std::vector<TaggedEntry> entries;
    tooLong = 0;
    size_t position = 0;
    for (;;) {
        // position moves to the closing marker, which then opens the next block:
        // "<#BLOCK>a<#BLOCK>b<#BLOCK>" gives bodies "a" and "b", and text after the last marker is
        // dropped.
        const size_t open = text.find(block, position);
        if (open == std::string_view::npos) {
            break;
        }
        const size_t close = text.find(block, open + block.size());
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view body = text.substr(open + block.size(), close - open - block.size());
        position = close;
        if (body.empty()) {
            break;
        }
        std::string_view headword = body, chinese, explanation;
        const size_t h = body.find(hz);
        // h > 0 makes a "<#HZ>" at the body's first byte no marker; the whole body then stays the
        // headword.
        if (h != std::string_view::npos && h > 0) {
            headword = body.substr(0, h);
            chinese = body.substr(h + hz.size());
            const size_t n = chinese.find(nr);
            if (n != std::string_view::npos && n > 0) {
                explanation = chinese.substr(n + nr.size());
                chinese = chinese.substr(0, n);
            }
        } else if (const size_t n = body.find(nr); n != std::string_view::npos && n > 0) {
            headword = body.substr(0, n);
            explanation = body.substr(n + nr.size());
        }
        TaggedEntry first{Trimmed(headword), Trimmed(explanation)};
        const std::string second = Trimmed(chinese);
        if (!second.empty()) {
            // Headword "apple", Chinese "苹果" and explanation "fruit" give "apple == 苹果\r\nfruit",
            // shared by both entries.
            first.Explanation = first.Headword + " == " + second + "\r\n" + first.Explanation;
        }
        if (first.Explanation.size() > kMaxContentLength) {
            // A skipped body counts every entry it would have made: two when it has a Chinese
            // headword, else one.
            tooLong += second.empty() ? 1 : 2;
            continue;
        }
        entries.push_back(first);
        if (!second.empty()) {
            entries.push_back({second, first.Explanation});
        }
    }
    return entries;
}

} // namespace lexivo::fuzz
