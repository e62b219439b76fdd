// SPDX-License-Identifier: MIT
#include "store/headwordscan.h"

#include "store/dictionaryreader.h"
#include "store/gbtext.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lexivo {

namespace {

bool SameBytes(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

constexpr size_t kStop = SIZE_MAX;

// The occurrence scan calls onHit(position) for every occurrence of the needle at or after `at`,
// in ascending order. onHit answers where to go on (past the position), or kStop. Positions are
// tested many at a time on two bytes of the needle chosen rare in the text (`first`, `second`);
// only those that agree on both are compared whole, and a scan goes on inside the same block
// after a hit instead of starting again. It returns where it stopped. (On short needles of
// Chinese text glibc's memmem goes nearly a byte at a time.)

#if defined(__x86_64__)
template <typename Handler>
__attribute__((target("avx2"))) size_t ScanWide(const char *data, size_t size, std::string_view needle, size_t first,
                                                size_t second, size_t at, Handler &onHit)
{
    const size_t n = needle.size();
    const __m256i firstByte = _mm256_set1_epi8(needle[first]);
    const __m256i secondByte = _mm256_set1_epi8(needle[second]);
    while (at + n - 1 + 32 <= size) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at + first));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at + second));
        auto mask = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(firstByte, a), _mm256_cmpeq_epi8(secondByte, b))));
        size_t next = at + 32;
        while (mask != 0) {
            const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
            if (n > 2 && !SameBytes(data + candidate, needle.data(), n)) {
                mask &= mask - 1;
                continue;
            }
            const size_t resume = onHit(candidate);
            if (resume == kStop) {
                return kStop;
            }
            if (resume >= at + 32) {
                next = resume;
                break;
            }
            mask &= ~((uint32_t{1} << (resume - at)) - 1);
        }
        at = next;
    }
    return at;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

template <typename Handler>
void ForEachOccurrence(const char *data, size_t size, std::string_view needle, size_t first, size_t second, size_t at,
                       Handler &&onHit)
{
    const size_t n = needle.size();
    if (n == 0 || n > size) {
        return;
    }
#if defined(__x86_64__)
    if (HasAvx2 && n > 1) {
        at = ScanWide(data, size, needle, first, second, at, onHit);
    }
#else
    (void)first;
    (void)second;
#endif
    // What is left near the end of the data (all of it on processors without AVX2).
    while (at != kStop && at + n <= size) {
        const void *found = ::memmem(data + at, size - at, needle.data(), n);
        if (!found) {
            return;
        }
        at = onHit(static_cast<size_t>(static_cast<const char *>(found) - data));
    }
}

// The two positions of the needle to filter on: its rarest bytes in the titles.
std::pair<size_t, size_t> RarestPositions(std::string_view needle, const ByteCounts &counts)
{
    auto count = [&](size_t i) { return counts[static_cast<unsigned char>(needle[i])]; };
    size_t first = 0;
    for (size_t i = 1; i < needle.size(); ++i) {
        if (count(i) < count(first)) {
            first = i;
        }
    }
    size_t second = first == 0 && needle.size() > 1 ? 1 : 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (i != first && count(i) < count(second)) {
            second = i;
        }
    }
    return {first, second};
}

// The last entry at or after `from` whose headword starts at or before `position`; the offset of
// `from` must not lie after it. Hits come in ascending order, so the search gallops forward.
int32_t EntryAtOrBefore(std::span<const int32_t> offsets, int32_t from, size_t position)
{
    const auto count = static_cast<int32_t>(offsets.size());
    auto offset = [&](int32_t entry) { return static_cast<size_t>(offsets[static_cast<size_t>(entry)]); };
    int32_t low = from;
    // Hits are usually near: a few steps forward first, then gallop.
    for (int walk = 0; walk < 8; ++walk) {
        if (low + 1 >= count || offset(low + 1) > position) {
            return low;
        }
        ++low;
    }
    int32_t step = 1;
    while (low + step < count && offset(low + step) <= position) {
        low += step;
        step *= 2;
    }
    int32_t high = std::min(low + step, count) - 1;
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        if (offset(middle) <= position) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

} // namespace

bool HeadwordMatches(std::string_view headword, std::string_view pattern, uint8_t mode)
{
    switch (mode) {
    case kModeNormal:
        return headword.starts_with(pattern);
    case kModeExact:
        return headword == pattern;
    case kModeInclude: {
        // The pattern must start on a character boundary of the headword: a hit between the two
        // bytes of a character is no hit.
        size_t boundary = 0;
        for (size_t at = headword.find(pattern); at != std::string_view::npos; at = headword.find(pattern, at + 1)) {
            while (boundary < at) {
                boundary += CharLength(headword.data() + boundary, headword.size() - boundary);
            }
            if (boundary == at) {
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

HeadwordRule::HeadwordRule(std::string_view pattern, uint8_t mode)
    : m_pattern(pattern), m_mode(mode), m_caseless(HasCasedLetterBeyondAscii(pattern))
{
    if (m_caseless) {
        m_pattern = FoldCase(pattern, CaseLetters::BeyondAscii);
    }
}

bool HeadwordRule::Matches(std::string_view headword)
{
    return HeadwordMatches(m_caseless ? FoldCaseBeyondAscii(headword, m_folded) : headword, m_pattern, m_mode);
}

void LayoutCheck::Add(std::span<const int32_t> offsets)
{
    // Ascending and inside the titles first, then the bytes before the offsets: branches per
    // block, not per entry.
    const auto size = static_cast<int64_t>(Titles.size());
    constexpr size_t kBlock = 256;
    for (size_t start = 0; InOrder_ && start < offsets.size(); start += kBlock) {
        const size_t end = std::min(offsets.size(), start + kBlock);
        const int64_t before = Previous;
        bool ascending = true;
        for (size_t i = start; i < end; ++i) {
            const int64_t offset = offsets[i];
            ascending &= offset > Previous;
            Previous = offset;
        }
        if (!ascending || Previous >= size) {
            InOrder_ = false; // the block's last offset is its largest
            return;
        }
        // Only the first offset of all may be 0: every later one lies past it.
        size_t i = start;
        if (before < 0 && offsets[i] == 0) {
            ++i;
        }
        unsigned nul = 0;
        for (; i < end; ++i) {
            nul |= static_cast<unsigned char>(Titles[static_cast<size_t>(offsets[i]) - 1]);
        }
        InOrder_ = nul == 0;
    }
}

ByteCounts SampleByteCounts(std::string_view titles)
{
    // A few thousand positions spread over the whole file tell the rare bytes from the common
    // ones; the step is odd so that it does not keep to one byte of two-byte characters.
    constexpr size_t kSamples = 8192;
    const size_t step = std::max<size_t>(7, titles.size() / kSamples) | 1;
    ByteCounts counts{};
    for (size_t at = 0; at < titles.size(); at += step) {
        ++counts[static_cast<unsigned char>(titles[at])];
    }
    return counts;
}

void FindInLaidOutTitles(std::string_view titles, std::span<const int32_t> offsets, std::string_view pattern,
                         uint8_t mode, const ByteCounts &counts, std::vector<int32_t> &hits)
{
    const auto entries = static_cast<int32_t>(offsets.size());
    if (entries == 0 || mode > kModeInclude) {
        return;
    }
    if (pattern.empty() && mode != kModeExact) {
        for (int32_t entry = 0; entry < entries; ++entry) {
            hits.push_back(entry); // every headword begins with, and holds, the empty pattern
        }
        return;
    }
    // The needle: the pattern, in normal mode after a NUL, in exact mode between two NULs.
    std::string needle;
    if (mode != kModeInclude) {
        needle.push_back('\0');
    }
    needle += pattern;
    if (mode == kModeExact) {
        needle.push_back('\0');
    }
    const auto [first, second] = RarestPositions(needle, counts);

    const char *data = titles.data();
    const size_t size = titles.size();
    auto offset = [&](int32_t entry) { return static_cast<size_t>(offsets[static_cast<size_t>(entry)]); };
    auto nextHeadword = [&](int32_t entry) -> size_t { return entry + 1 < entries ? offset(entry + 1) : kStop; };
    const bool include = mode == kModeInclude;
    size_t position = 0;
    if (include) {
        position = offset(0);
    } else if (offset(0) == 0) {
        // The first headword has no NUL before it.
        const void *nul = std::memchr(data, 0, size);
        const size_t length = nul ? static_cast<size_t>(static_cast<const char *>(nul) - data) : size;
        if (HeadwordMatches(std::string_view(data, length), pattern, mode)) {
            hits.push_back(0);
        }
    }
    int32_t entry = 0;
    ForEachOccurrence(data, size, needle, first, second, position, [&](size_t hit) -> size_t {
        const size_t start = include ? hit : hit + 1;
        entry = EntryAtOrBefore(offsets, entry, start);
        const size_t headword = offset(entry);
        if (!include) {
            // Only the start of an entry's headword counts (in exact mode the needle holds its end);
            // the next candidate is the NUL before the next headword.
            if (headword != start) {
                return hit + 1;
            }
            hits.push_back(entry);
            const size_t next = nextHeadword(entry);
            return next == kStop ? kStop : next - 1;
        }
        if (hit < headword) {
            return hit + 1;
        }
        // Walk the headword's characters up to the hit: the hit counts when it starts a character;
        // a NUL on the way (or inside a character cut short by it) means the headword ends before
        // the hit.
        size_t boundary = headword;
        while (boundary < hit) {
            const char *c = data + boundary;
            const size_t length = CharLength(c, size - boundary);
            if (c[0] == '\0' || (length > 1 && (c[1] == '\0' || (length == 4 && (c[2] == '\0' || c[3] == '\0'))))) {
                return nextHeadword(entry);
            }
            boundary += length;
        }
        if (boundary != hit) {
            return hit + 1;
        }
        hits.push_back(entry);
        return nextHeadword(entry);
    });
}

} // namespace lexivo
