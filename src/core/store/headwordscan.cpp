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

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt"))) size_t CountNulsWide(const char *data, size_t size)
{
    size_t count = 0;
    size_t at = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; at + 32 <= size; at += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at));
        count += static_cast<size_t>(
            __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero)))));
    }
    for (; at < size; ++at) {
        count += data[at] == '\0';
    }
    return count;
}

__attribute__((target("avx2,bmi"))) size_t TitleStartsWide(const char *data, size_t size, int32_t *starts, size_t count)
{
    size_t found = 0;
    size_t at = 0;
    if (count > 0 && size > 0) {
        starts[found++] = 0;
    }
    const __m256i zero = _mm256_setzero_si256();
    for (; at + 32 <= size && found < count; at += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at));
        auto nuls = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero)));
        for (; nuls != 0 && found < count; nuls &= nuls - 1) {
            starts[found++] = static_cast<int32_t>(at + static_cast<size_t>(__builtin_ctz(nuls)) + 1);
        }
    }
    for (; at < size && found < count; ++at) {
        if (data[at] == '\0') {
            starts[found++] = static_cast<int32_t>(at + 1);
        }
    }
    return found;
}
#endif

} // namespace

size_t TitleStarts(std::string_view titles, std::span<int32_t> starts)
{
#if defined(__x86_64__)
    if (HasAvx2) {
        return TitleStartsWide(titles.data(), titles.size(), starts.data(), starts.size());
    }
#endif
    size_t found = 0;
    if (!starts.empty() && !titles.empty()) {
        starts[found++] = 0;
    }
    for (size_t at = 0; at < titles.size() && found < starts.size(); ++at) {
        if (titles[at] == '\0') {
            starts[found++] = static_cast<int32_t>(at + 1);
        }
    }
    return found;
}

NulSamples SampleNuls(std::string_view titles)
{
    NulSamples samples;
    samples.Before.reserve(titles.size() / kNulSamplePiece + 1);
    for (size_t at = 0; at < titles.size(); at += kNulSamplePiece) {
        samples.Before.push_back(static_cast<uint32_t>(samples.Total));
        samples.Total += CountNuls(titles.substr(at, kNulSamplePiece));
    }
    return samples;
}

size_t ConsecutiveTitleStart(std::string_view titles, const NulSamples &samples, size_t entry)
{
    if (entry == 0) {
        return titles.empty() ? std::string_view::npos : 0;
    }
    if (entry > samples.Total) {
        return std::string_view::npos;
    }
    // The piece holding the entry-th NUL: the last with fewer NULs before it.
    const auto piece =
        std::lower_bound(samples.Before.begin(), samples.Before.end(), entry) - samples.Before.begin() - 1;
    size_t seen = samples.Before[static_cast<size_t>(piece)];
    for (size_t at = static_cast<size_t>(piece) * kNulSamplePiece; at < titles.size(); ++at) {
        if (titles[at] == '\0' && ++seen == entry) {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

size_t CountNuls(std::string_view text)
{
#if defined(__x86_64__)
    if (HasAvx2) {
        return CountNulsWide(text.data(), text.size());
    }
#endif
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\0'));
}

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
    // Eight runs of 1 KB spread over the whole file tell the rare bytes from the common ones. A
    // run is read byte after byte, which the processor fetches ahead (single bytes spread over
    // the file cost a cache and a TLB miss each: 8192 of them took longer than the scan), and four
    // tallies take turns, so that a run of one byte does not wait on its own count.
    constexpr size_t kRuns = 8;
    constexpr size_t kRunLength = 1024;
    std::array<ByteCounts, 4> tallies{};
    auto tally = [&](const char *run, size_t length) {
        size_t i = 0;
        for (; i + 4 <= length; i += 4) {
            ++tallies[0][static_cast<unsigned char>(run[i])];
            ++tallies[1][static_cast<unsigned char>(run[i + 1])];
            ++tallies[2][static_cast<unsigned char>(run[i + 2])];
            ++tallies[3][static_cast<unsigned char>(run[i + 3])];
        }
        for (; i < length; ++i) {
            ++tallies[0][static_cast<unsigned char>(run[i])];
        }
    };
    if (titles.size() <= kRuns * kRunLength) {
        tally(titles.data(), titles.size());
    } else {
        const size_t step = titles.size() / kRuns;
        for (size_t run = 0; run < kRuns; ++run) {
            tally(titles.data() + run * step, kRunLength);
        }
    }
    ByteCounts counts{};
    for (size_t byte = 0; byte < counts.size(); ++byte) {
        counts[byte] = tallies[0][byte] + tallies[1][byte] + tallies[2][byte] + tallies[3][byte];
    }
    return counts;
}

namespace {

// Where the headwords of laid-out titles start, from their offsets.
class OffsetLocator
{
public:
    explicit OffsetLocator(std::span<const int32_t> offsets) : Offsets(offsets) {}
    /// The last entry whose headword starts at or before start; asked in ascending order.
    int32_t EntryAt(size_t start)
    {
        Last = EntryAtOrBefore(Offsets, Last, start);
        return Last;
    }
    /// Where the entry last found starts.
    size_t Start(int32_t entry) const { return static_cast<size_t>(Offsets[static_cast<size_t>(entry)]); }
    /// Where the headword after it starts, kStop after the last.
    size_t Next(int32_t entry) const
    {
        return static_cast<size_t>(entry) + 1 < Offsets.size() ? Start(entry + 1) : kStop;
    }

private:
    std::span<const int32_t> Offsets;
    int32_t Last = 0;
};

// Where the headwords of consecutive titles start: each right after the NUL of the one before, so
// an entry's number is the count of NULs before its headword. NULs are counted only up to the
// hits, a run at a time.
class NulLocator
{
public:
    NulLocator(std::string_view titles, int32_t entries) : Titles(titles), Entries(entries) {}
    /// As OffsetLocator::EntryAt; -1 past the last entry (titles holding more NULs than entries).
    int32_t EntryAt(size_t start)
    {
        if (start > Counted) {
            const std::string_view run = Titles.substr(Counted, start - Counted);
            if (const size_t nuls = CountNuls(run); nuls > 0) {
                Entry += static_cast<int64_t>(nuls);
                HeadwordStart =
                    Counted + (static_cast<const char *>(::memrchr(run.data(), 0, run.size())) - run.data()) + 1;
            }
            Counted = start;
        }
        return Entry < Entries ? static_cast<int32_t>(Entry) : -1;
    }
    size_t Start(int32_t) const { return HeadwordStart; }
    size_t Next(int32_t entry) const
    {
        const void *nul = std::memchr(Titles.data() + HeadwordStart, 0, Titles.size() - HeadwordStart);
        if (nul == nullptr || entry + 1 >= Entries) {
            return kStop;
        }
        const size_t next = static_cast<size_t>(static_cast<const char *>(nul) - Titles.data()) + 1;
        return next < Titles.size() ? next : kStop;
    }

private:
    std::string_view Titles;
    int32_t Entries;
    size_t Counted = 0; // NULs before this position are counted
    int64_t Entry = 0;
    size_t HeadwordStart = 0;
};

template <typename Locator>
void FindInTitles(std::string_view titles, int32_t entries, Locator locator, std::string_view pattern, uint8_t mode,
                  const ByteCounts &counts, std::vector<int32_t> &hits, std::vector<uint32_t> *starts)
{
    if (entries == 0 || mode > kModeInclude) {
        return;
    }
    auto found = [&](int32_t entry, size_t start) {
        hits.push_back(entry);
        if (starts != nullptr) {
            starts->push_back(static_cast<uint32_t>(start));
        }
    };
    if (pattern.empty() && mode != kModeExact) {
        // Every headword begins with, and holds, the empty pattern.
        for (size_t at = locator.Start(0); at != kStop;) {
            const int32_t entry = locator.EntryAt(at);
            if (entry < 0) {
                break;
            }
            found(entry, locator.Start(entry));
            at = locator.Next(entry);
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
    const bool include = mode == kModeInclude;
    size_t position = 0;
    const size_t firstStart = locator.Start(0);
    if (include) {
        position = firstStart;
    } else if (firstStart == 0) {
        // The first headword has no NUL before it.
        const void *nul = std::memchr(data, 0, size);
        const size_t length = nul ? static_cast<size_t>(static_cast<const char *>(nul) - data) : size;
        if (HeadwordMatches(std::string_view(data, length), pattern, mode)) {
            found(0, 0);
        }
    }
    ForEachOccurrence(data, size, needle, first, second, position, [&](size_t hit) -> size_t {
        const size_t start = include ? hit : hit + 1;
        const int32_t entry = locator.EntryAt(start);
        if (entry < 0) {
            return kStop;
        }
        const size_t headword = locator.Start(entry);
        if (!include) {
            // Only the start of an entry's headword counts (in exact mode the needle holds its end);
            // the next candidate is the NUL before the next headword.
            if (headword != start) {
                return hit + 1;
            }
            found(entry, headword);
            const size_t next = locator.Next(entry);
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
                return locator.Next(entry);
            }
            boundary += length;
        }
        if (boundary != hit) {
            return hit + 1;
        }
        found(entry, headword);
        return locator.Next(entry);
    });
}

} // namespace

void FindInLaidOutTitles(std::string_view titles, std::span<const int32_t> offsets, std::string_view pattern,
                         uint8_t mode, const ByteCounts &counts, std::vector<int32_t> &hits)
{
    FindInTitles(titles, static_cast<int32_t>(offsets.size()), OffsetLocator(offsets), pattern, mode, counts, hits,
                 nullptr);
}

void FindInConsecutiveTitles(std::string_view titles, int32_t entries, std::string_view pattern, uint8_t mode,
                             const ByteCounts &counts, std::vector<int32_t> &hits, std::vector<uint32_t> &starts)
{
    FindInTitles(titles, entries, NulLocator(titles, entries), pattern, mode, counts, hits, &starts);
}

} // namespace lexivo
