// SPDX-License-Identifier: MIT
#include "store/sortedheadwords.h"

#include "store/gbtext.h"
#include "store/headwordscan.h"

#include <algorithm>
#include <cstring>
#include <xxhash.h>

namespace lexivo {

namespace {

// Eight bytes that open the image; Open refuses any start without them.
constexpr std::string_view kMagic = "LXSORTED";
// Eight bytes that open the characters part, which follows the blocks; OpenCharacters checks them
// before anything else.
constexpr std::string_view kCharactersMagic = "LXCHARS1";
// OpenCharacters asks for this many bytes (16 KiB) in one read, so that the characters head and
// its directory usually come at once.
constexpr size_t kFirstRead = size_t{1} << 14;
// Both heads take 32 bytes: eight of magic, four 32-bit numbers, then a 64-bit hash of the first
// 24 bytes and the directory.
constexpr size_t kHeadSize = 32;
// Each directory place holds a 32-bit block end, a 32-bit second field and a 64-bit hash of the
// block. The second field is the end of the block's first headword in the firsts, or the block's
// first character for character blocks.
constexpr size_t kPlaceSize = 16;
// A block closes once it holds at least this many bytes, so its last record can carry it past this
// size.
constexpr size_t kBlockTarget = 4096;
// A length byte of 255 means a 32-bit length follows; a shorter headword keeps its length in that
// byte alone.
constexpr uint8_t kLongLength = 255;

// Writes the value low byte first whatever the machine's byte order, unlike AppendRaw; Load reads
// it back the same way.
template <typename T> void Append(std::string &out, T value)
{
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
    }
    out.append(bytes, sizeof(T));
}

// Reads sizeof(T) bytes at p, low byte first, the inverse of Append; p must have that many bytes.
template <typename T> T Load(const char *p)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        value |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
    return static_cast<T>(value);
}

// The hash of the head's first 24 bytes and of the directory.
uint64_t HeadHash(std::string_view head, std::string_view directory)
{
    // When the state cannot be made the hash is 0, and a comparison at opening then holds only if
    // the stored hash is 0 too.
    XXH3_state_t *state = XXH3_createState();
    if (state == nullptr) {
        return 0;
    }
    XXH3_64bits_reset(state);
    // The head must hold at least 24 bytes and only those are hashed, so the stored hash that
    // follows them is never part of its own input.
    XXH3_64bits_update(state, head.data(), 24);
    XXH3_64bits_update(state, directory.data(), directory.size());
    const uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return hash;
}

// Mode 0 asks for headwords that begin with the pattern, any other mode (1 in Find) for the
// pattern exactly.
bool Matches(std::string_view headword, std::string_view pattern, uint8_t mode)
{
    return mode == 0 ? headword.starts_with(pattern) : headword == pattern;
}

// One headword of a block as it is stored: entry, length, bytes.
void AppendHeadword(std::string &out, uint32_t entry, std::string_view headword)
{
    const size_t length = headword.size();
    // The head is 3 bytes (two of entry, one of length), or 7 when the length needs the 32-bit
    // form; a 300-byte headword gets 255 and then 2C 01 00 00.
    const size_t head = length < kLongLength ? 3 : 7;
    const size_t at = out.size();
    out.resize(at + head + length);
    char *p = out.data() + at;
    // Only the low 16 bits of the entry are stored, which is why Build accepts at most 0xFFFF
    // entries.
    p[0] = static_cast<char>(entry & 0xFF);
    p[1] = static_cast<char>(entry >> 8 & 0xFF);
    p[2] = static_cast<char>(length < kLongLength ? length : kLongLength);
    for (size_t i = 3; i < head; ++i) {
        p[i] = static_cast<char>(length >> (8 * (i - 3)) & 0xFF);
    }
    std::memcpy(p + head, headword.data(), length);
}

// Reads the headword at `at` of a block ending at end; false when it runs past the block or names
// an entry past entries.
bool ReadHeadword(std::string_view bytes, size_t &at, size_t end, int32_t entries, SortedHeadwords::Hit &hit)
{
    // at must not be past end here; the checks below keep every read inside the block.
    if (end - at < 3) {
        return false;
    }
    const auto entry = Load<uint16_t>(bytes.data() + at);
    size_t length = static_cast<unsigned char>(bytes[at + 2]);
    at += 3;
    if (length == kLongLength) {
        if (end - at < 4) {
            return false;
        }
        length = Load<uint32_t>(bytes.data() + at);
        at += 4;
    }
    // Entry numbers at or past the count are refused as well as overruns, so a hit names an entry
    // below m_entries.
    if (length > end - at || entry >= entries) {
        return false;
    }
    hit = {entry, bytes.substr(at, length)};
    at += length;
    return true;
}

// The characters of a headword as CharLength walks it from its start, each once.
void HeadwordCharacters(std::string_view headword, std::vector<uint32_t> &keys)
{
    keys.clear();
    for (size_t at = 0; at < headword.size();) {
        const size_t length = CharLength(headword.data() + at, headword.size() - at);
        keys.push_back(PackCharacter(headword.data() + at, length));
        at += length;
    }
    // Sorting and removing repeats keeps each character once, so an entry appears at most once
    // among a character's records.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// The characters of a pattern that every headword holding it on a boundary holds whole: all but
// one cut off at the pattern's end (a lead byte alone, or the first bytes of a four-byte
// character), which a headword may go on into a longer character.
std::vector<uint32_t> WholeCharacters(std::string_view pattern)
{
    std::vector<uint32_t> keys;
    for (size_t at = 0; at < pattern.size();) {
        const size_t left = pattern.size() - at;
        const size_t length = CharLength(pattern.data() + at, left);
        const auto lead = static_cast<unsigned char>(pattern[at]);
        // Bytes below 0x80, and 0xFF, count as one-byte characters and are never cut.
        const bool single = lead < 0x80 || lead == 0xFF;
        // A digit as second byte marks the four-byte form, which is cut when fewer than four bytes
        // remain.
        const bool digit = left > 1 && pattern[at + 1] >= '0' && pattern[at + 1] <= '9';
        // Because left counts to the pattern's end, only the last character can be cut; a pattern
        // ending in a lone lead byte loses that character. The keys stay unsorted and may repeat.
        const bool cut = !single && (left == 1 || (digit && left < 4));
        if (!cut) {
            keys.push_back(PackCharacter(pattern.data() + at, length));
        }
        at += length;
    }
    return keys;
}

// Sorts pairs by their upper half, keeping the order of pairs with the same one: two passes of
// counting over 16 bits each, where a comparison sort of 150,000 pairs a dictionary took most of
// the building.
void SortByUpperHalf(std::vector<uint64_t> &pairs)
{
    // other takes each pass's output; after the two swaps the sorted pairs are back in pairs.
    std::vector<uint64_t> other(pairs.size());
    std::vector<uint32_t> counts(size_t{1} << 16);
    // The lower 16 bits go first, and the pass on bits 48 to 63 keeps the order of the first pass.
    // Both passes keep the entry order of pairs with an equal character.
    for (const int shift : {32, 48}) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const uint64_t pair : pairs) {
            ++counts[(pair >> shift) & 0xFFFF];
        }
        // Turns counts into start places; counts 2, 0, 3 become 0, 2, 2.
        uint32_t total = 0;
        for (uint32_t &count : counts) {
            const uint32_t here = count;
            count = total;
            total += here;
        }
        for (const uint64_t pair : pairs) {
            other[counts[(pair >> shift) & 0xFFFF]++] = pair;
        }
        pairs.swap(other);
    }
}

// The entries holding each character, by character and entry (head and directory, then blocks).
std::string BuildCharacters(std::string_view titles, const std::vector<std::pair<uint32_t, uint32_t>> &spans)
{
    // Each pair: the character in the upper half, the entry in the lower; made in entry order.
    std::vector<uint64_t> pairs;
    pairs.reserve(spans.size() * 3);
    std::vector<uint32_t> keys;
    size_t bytes = 0;
    for (size_t entry = 0; entry < spans.size(); ++entry) {
        HeadwordCharacters(titles.substr(spans[entry].first, spans[entry].second), keys);
        for (const uint32_t key : keys) {
            pairs.push_back(uint64_t{key} << 32 | entry);
        }
        // This is only an estimate for the reserve below: each key copies the headword with a
        // three-byte head.
        bytes += keys.size() * (spans[entry].second + 3);
    }
    SortByUpperHalf(pairs);
    std::string blocks, directory;
    blocks.reserve(bytes + bytes / 8 + 64); // and the runs' heads
    size_t blockStart = 0, runStart = 0, runCount = 0;
    uint32_t runKey = 0;
    // Writes the finished run's count into the six-byte run head (32-bit key, 16-bit count) left
    // at runStart.
    auto endRun = [&] {
        if (runCount > 0) {
            blocks[runStart + 4] = static_cast<char>(runCount & 0xFF);
            blocks[runStart + 5] = static_cast<char>(runCount >> 8);
            runCount = 0;
        }
    };
    // Ends the current run, then records the block's end, its first character (in the field Build
    // uses for the first headword's end) and its hash.
    auto endBlock = [&](uint32_t first) {
        endRun();
        Append<uint32_t>(directory, static_cast<uint32_t>(blocks.size()));
        Append<uint32_t>(directory, first);
        Append<uint64_t>(directory, XXH3_64bits(blocks.data() + blockStart, blocks.size() - blockStart));
        blockStart = blocks.size();
    };
    uint32_t blockFirst = 0;
    for (const uint64_t pair : pairs) {
        const auto key = static_cast<uint32_t>(pair >> 32);
        const auto entry = static_cast<uint32_t>(pair);
        // Checked before each record, so a character's run can go on in the next block under a
        // fresh run head; 0xFFFF caps a run at what its 16-bit count holds.
        if (blocks.size() - blockStart >= kBlockTarget || runCount == 0xFFFF) {
            endBlock(blockFirst);
        }
        if (runCount > 0 && key != runKey) {
            endRun();
        }
        // The first pair of each block names the block's first character, which FindIncluding
        // searches by.
        if (blocks.size() == blockStart) {
            blockFirst = key;
        }
        if (runCount == 0) {
            runKey = key;
            runStart = blocks.size();
            Append<uint32_t>(blocks, key);
            Append<uint16_t>(blocks, 0); // the count, once the run ends
        }
        ++runCount;
        AppendHeadword(blocks, entry, titles.substr(spans[entry].first, spans[entry].second));
    }
    // With no pairs at all (every headword empty) no block is written, and the part holds only its
    // head.
    if (blocks.size() > blockStart) {
        endBlock(blockFirst);
    }
    if (blocks.size() > UINT32_MAX) {
        return {};
    }
    // The head holds the magic, block count, directory bytes, block bytes, a zero word and then
    // the hash; the directory holds only the places.
    std::string part(kCharactersMagic);
    Append<uint32_t>(part, static_cast<uint32_t>(directory.size() / kPlaceSize));
    Append<uint32_t>(part, static_cast<uint32_t>(directory.size()));
    Append<uint32_t>(part, static_cast<uint32_t>(blocks.size()));
    Append<uint32_t>(part, 0);
    // part is 24 bytes at this point, so the hash covers exactly the fields above and the
    // directory.
    Append<uint64_t>(part, HeadHash(part, directory));
    part.reserve(part.size() + directory.size() + blocks.size());
    part += directory;
    part += blocks;
    return part;
}

} // namespace

// titles holds one headword per entry, in entry order, each ended by a zero byte. Any other shape,
// or a size the 32-bit fields cannot hold, gives an empty image.
std::string SortedHeadwords::Build(std::string_view titles, int32_t entries)
{
    if (entries <= 0 || entries > 0xFFFF || titles.empty() || titles.back() != '\0' || titles.size() > UINT32_MAX) {
        return {};
    }
    // Each headword with its first eight bytes as a number (zeros past its end, which sort it
    // before every longer headword it begins): most comparisons end there.
    struct Item
    {
        uint64_t Key;
        uint32_t Start;
        uint32_t Length;
        uint32_t Entry;
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(entries));
    std::vector<std::pair<uint32_t, uint32_t>> spans; // of each entry's headword, in entry order
    spans.reserve(static_cast<size_t>(entries));
    // Since titles ends with a zero byte, find always finds one here; two zero bytes in a row give
    // an empty headword.
    for (size_t at = 0; at < titles.size();) {
        const size_t end = titles.find('\0', at);
        // One headword more than entries fails at once; fewer is caught after the loop.
        if (items.size() == static_cast<size_t>(entries)) {
            return {};
        }
        uint64_t key = 0;
        for (size_t i = 0; i < 8; ++i) {
            // The first byte goes to the top, so comparing keys as numbers orders them as their
            // bytes compare; "ab" gives 0x6162000000000000.
            key = key << 8 | (at + i < end ? static_cast<unsigned char>(titles[at + i]) : 0u);
        }
        items.push_back(
            {key, static_cast<uint32_t>(at), static_cast<uint32_t>(end - at), static_cast<uint32_t>(items.size())});
        spans.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(end - at));
        at = end + 1;
    }
    if (items.size() != static_cast<size_t>(entries)) {
        return {};
    }
    // Equal keys fall back to the whole headwords and then to the entry, so equal headwords stay
    // in entry order.
    std::sort(items.begin(), items.end(), [titles](const Item &a, const Item &b) {
        if (a.Key != b.Key) {
            return a.Key < b.Key;
        }
        const int order = titles.substr(a.Start, a.Length).compare(titles.substr(b.Start, b.Length));
        return order != 0 ? order < 0 : a.Entry < b.Entry;
    });

    // blocks gets the stored headwords, places gets one 16-byte place per block, and firsts gets
    // each block's first headword end to end.
    std::string blocks, places, firsts;
    blocks.reserve(titles.size() + items.size() * 3 + 64);
    size_t blockStart = 0;
    // Records the block's end, how far firsts reaches after its first headword, and the hash of
    // the block's bytes.
    auto closeBlock = [&] {
        Append<uint32_t>(places, static_cast<uint32_t>(blocks.size()));
        Append<uint32_t>(places, static_cast<uint32_t>(firsts.size()));
        Append<uint64_t>(places, XXH3_64bits(blocks.data() + blockStart, blocks.size() - blockStart));
        blockStart = blocks.size();
    };
    for (const Item &item : items) {
        const std::string_view headword = titles.substr(item.Start, item.Length);
        if (blocks.size() == blockStart) {
            firsts += headword;
        }
        AppendHeadword(blocks, item.Entry, headword);
        // Checked after each append, so a block is never empty.
        if (blocks.size() - blockStart >= kBlockTarget) {
            closeBlock();
        }
    }
    if (blocks.size() > blockStart) {
        closeBlock();
    }
    if (blocks.size() > UINT32_MAX || firsts.size() > UINT32_MAX) {
        return {};
    }
    // The places come first and have a fixed size, so Open finds the firsts at block count times
    // 16.
    const std::string directory = places + firsts;
    std::string image(kMagic);
    Append<uint32_t>(image, static_cast<uint32_t>(entries));
    Append<uint32_t>(image, static_cast<uint32_t>(places.size() / kPlaceSize));
    Append<uint32_t>(image, static_cast<uint32_t>(directory.size()));
    Append<uint32_t>(image, static_cast<uint32_t>(blocks.size()));
    // image is 24 bytes here, so the hash covers the magic, entries, block count, both sizes and
    // the directory.
    Append<uint64_t>(image, HeadHash(image, directory));
    image += directory;
    image += blocks;
    // The characters part follows the blocks; when it cannot be built the whole image is refused.
    const std::string characters = BuildCharacters(titles, spans);
    if (characters.empty()) {
        return {};
    }
    image += characters;
    return image;
}

// start holds the image's leading bytes, possibly not all of them; source reads the rest by offset
// and is kept for the searches.
std::unique_ptr<SortedHeadwords> SortedHeadwords::Open(std::string_view start, Source source)
{
    if (start.size() < kHeadSize || start.substr(0, kMagic.size()) != kMagic) {
        return nullptr;
    }
    const char *head = start.data();
    const auto entries = Load<uint32_t>(head + 8);
    const auto blockCount = Load<uint32_t>(head + 12);
    const auto directoryBytes = Load<uint32_t>(head + 16);
    const auto blockBytes = Load<uint32_t>(head + 20);
    // Every block holds at least one headword, so there can be no more blocks than entries.
    if (entries == 0 || entries > 0xFFFF || blockCount == 0 || blockCount > entries ||
        directoryBytes < uint64_t{blockCount} * kPlaceSize) {
        return nullptr;
    }
    std::string directory(start.substr(kHeadSize, directoryBytes));
    if (directory.size() < directoryBytes) {
        const size_t have = directory.size();
        directory.resize(directoryBytes);
        // When the directory reaches past start, the source must deliver every missing byte; a
        // short read fails the opening.
        if (!source || source(directory.data() + have, directoryBytes - have, kHeadSize + have) !=
                           static_cast<int64_t>(directoryBytes - have)) {
            return nullptr;
        }
    }
    if (HeadHash(start.substr(0, kHeadSize), directory) != Load<uint64_t>(head + 24)) {
        return nullptr;
    }
    std::unique_ptr<SortedHeadwords> sorted(new SortedHeadwords);
    sorted->m_entries = static_cast<int32_t>(entries);
    sorted->m_blocks.reserve(blockCount);
    uint32_t lastEnd = 0, lastFirstEnd = 0;
    // The firsts follow the places, so their size is what the directory holds after them.
    const size_t firstBytes = directoryBytes - size_t{blockCount} * kPlaceSize;
    for (size_t b = 0; b < blockCount; ++b) {
        const char *place = directory.data() + b * kPlaceSize;
        const BlockPlace block{Load<uint32_t>(place), Load<uint32_t>(place + 4), Load<uint64_t>(place + 8)};
        // Ends must rise strictly, so no block is empty, and must stay inside the blocks.
        // First-headword ends may stay equal but must not fall or pass the firsts.
        if (block.End <= lastEnd || block.End > blockBytes || block.FirstEnd < lastFirstEnd ||
            block.FirstEnd > firstBytes) {
            return nullptr;
        }
        lastEnd = block.End;
        lastFirstEnd = block.FirstEnd;
        sorted->m_blocks.push_back(block);
    }
    // The last block must end exactly where the blocks end, so each block byte lies under some
    // block's hash.
    if (lastEnd != blockBytes) {
        return nullptr;
    }
    sorted->m_firsts = directory.substr(size_t{blockCount} * kPlaceSize);
    // These are offsets within the image: the blocks come after the head and directory, the
    // characters part right after the blocks.
    sorted->m_blocksAt = kHeadSize + directoryBytes;
    sorted->m_charactersAt = sorted->m_blocksAt + blockBytes;
    sorted->m_source = std::move(source);
    return sorted;
}

// A block's first headword lies between the previous block's first end and its own; block must be
// below the block count.
std::string_view SortedHeadwords::FirstHeadword(size_t block) const
{
    const uint32_t begin = block == 0 ? 0 : m_blocks[block - 1].FirstEnd;
    return std::string_view(m_firsts).substr(begin, m_blocks[block].FirstEnd - begin);
}

// Modes 0 and 1 take the block search below and mode 2 the character search; without a source
// nothing is searched. On false, hits is cut back to what it held on entry.
bool SortedHeadwords::Find(std::string_view pattern, uint8_t mode, std::vector<Hit> &hits)
{
    if (mode == 2 && m_source) {
        return FindIncluding(pattern, hits);
    }
    if (mode > 1 || !m_source) {
        return false;
    }
    // The headwords a search wants lie together: after every headword less than the pattern,
    // before every greater one it does not begin. The blocks they can lie in: from the last one
    // that begins below the pattern, to the last that begins with a headword not past them.
    auto before = [&](std::string_view headword) { return headword < pattern; };
    auto notPast = [&](std::string_view headword) {
        return mode == 0 ? headword < pattern || headword.starts_with(pattern) : headword <= pattern;
    };
    size_t first = 0, last = 0;
    {
        // low ends at the first block whose first headword is not below the pattern; the block
        // before it may still end with wanted headwords.
        size_t low = 0, high = m_blocks.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            before(FirstHeadword(middle)) ? low = middle + 1 : high = middle;
        }
        first = low == 0 ? 0 : low - 1;
        high = m_blocks.size();
        // notPast holds for every block before low, so this search goes on from there. For blocks
        // beginning a, c, e and prefix c, first is 0 and last is 1.
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            notPast(FirstHeadword(middle)) ? low = middle + 1 : high = middle;
        }
        // max keeps the range from running backwards when no block passes.
        last = std::max(first, low == 0 ? 0 : low - 1);
    }
    // The chosen blocks lie together, so one read brings them all into m_read, which is reused
    // from search to search.
    const uint32_t from = first == 0 ? 0 : m_blocks[first - 1].End;
    const uint32_t to = m_blocks[last].End;
    m_read.resize(to - from);
    if (m_source(m_read.data(), m_read.size(), m_blocksAt + from) != static_cast<int64_t>(m_read.size())) {
        return false;
    }
    const size_t kept = hits.size();
    for (size_t b = first; b <= last; ++b) {
        const size_t begin = (b == 0 ? 0 : m_blocks[b - 1].End) - from;
        const size_t end = m_blocks[b].End - from;
        // Each block is checked against its hash before any of its headwords is used.
        if (XXH3_64bits(m_read.data() + begin, end - begin) != m_blocks[b].Hash) {
            hits.resize(kept);
            return false;
        }
        for (size_t at = begin; at < end;) {
            Hit hit{};
            if (!ReadHeadword(m_read, at, end, m_entries, hit)) {
                hits.resize(kept);
                return false;
            }
            if (Matches(hit.Headword, pattern, mode)) {
                hits.push_back(hit);
            } else if (!before(hit.Headword)) {
                return true; // past the headwords wanted
            }
        }
    }
    return true;
}

// The source reads image by reference, so image must outlive it; a read past the end comes back
// short or 0.
SortedHeadwords::Source SortedHeadwords::StringSource(const std::string &image)
{
    return [&image](char *out, size_t size, uint64_t offset) -> int64_t {
        if (offset >= image.size()) {
            return 0;
        }
        const size_t take = std::min<size_t>(size, image.size() - offset);
        std::memcpy(out, image.data() + offset, take);
        return static_cast<int64_t>(take);
    };
}

bool SortedHeadwords::Answers(std::string_view pattern, uint8_t mode)
{
    // Mode 2 needs at least one whole character in the pattern, as FindIncluding does; an empty
    // pattern is never answered that way.
    return mode <= 1 || (mode == 2 && !WholeCharacters(pattern).empty());
}

// The characters' head and directory, read at the first search that needs them.
bool SortedHeadwords::OpenCharacters()
{
    if (m_charactersState != 0) {
        return m_charactersState > 0;
    }
    // Marked as failed before anything is read, so every early return below leaves it failed and
    // it is not tried again. The only caller reaches here with a source set.
    m_charactersState = -1;
    std::string start(kFirstRead, '\0');
    const int64_t got = m_source(start.data(), start.size(), m_charactersAt);
    // Fewer bytes than a head, a failed read included, leaves the characters closed.
    if (got < static_cast<int64_t>(kHeadSize)) {
        return false;
    }
    start.resize(static_cast<size_t>(got));
    if (std::string_view(start).substr(0, kCharactersMagic.size()) != kCharactersMagic) {
        return false;
    }
    const auto blockCount = Load<uint32_t>(start.data() + 8);
    const auto directoryBytes = Load<uint32_t>(start.data() + 12);
    const auto blockBytes = Load<uint32_t>(start.data() + 16);
    // Here the directory holds only places, so its size must be exactly 16 bytes per block.
    if (directoryBytes != uint64_t{blockCount} * kPlaceSize) {
        return false;
    }
    std::string directory = start.substr(kHeadSize, directoryBytes);
    if (directory.size() < directoryBytes) {
        const size_t have = directory.size();
        directory.resize(directoryBytes);
        if (m_source(directory.data() + have, directoryBytes - have, m_charactersAt + kHeadSize + have) !=
            static_cast<int64_t>(directoryBytes - have)) {
            return false;
        }
    }
    // Only the first 24 bytes of start go into the hash, though start may hold more.
    if (HeadHash(start, directory) != Load<uint64_t>(start.data() + 24)) {
        return false;
    }
    uint32_t lastEnd = 0, lastFirst = 0;
    std::vector<BlockPlace> blocks;
    blocks.reserve(blockCount);
    for (size_t b = 0; b < blockCount; ++b) {
        const char *place = directory.data() + b * kPlaceSize;
        const BlockPlace block{Load<uint32_t>(place), Load<uint32_t>(place + 4), Load<uint64_t>(place + 8)};
        // The checks are those of Open, except that the second field is a first character and has
        // no firsts to stay inside.
        if (block.End <= lastEnd || block.End > blockBytes || block.FirstEnd < lastFirst) {
            return false;
        }
        lastEnd = block.End;
        lastFirst = block.FirstEnd;
        blocks.push_back(block);
    }
    if (lastEnd != blockBytes) {
        return false;
    }
    m_characterBlocks = std::move(blocks);
    m_characterBlocksAt = m_charactersAt + kHeadSize + directoryBytes;
    m_charactersState = 1;
    return true;
}

// The entries holding the one of the pattern's whole characters that takes the fewest blocks, each
// headword then looked at by the plain rule: a headword holding the pattern on a character
// boundary holds each of those characters whole.
bool SortedHeadwords::FindIncluding(std::string_view pattern, std::vector<Hit> &hits)
{
    const std::vector<uint32_t> keys = WholeCharacters(pattern);
    if (keys.empty() || !OpenCharacters()) {
        return false;
    }
    // An empty characters part opens with no blocks; no headword then holds a character, and the
    // search succeeds with nothing added.
    if (m_characterBlocks.empty()) {
        return true; // no headword holds a character
    }
    const auto firstOf = [this](size_t block) { return m_characterBlocks[block].FirstEnd; };
    uint32_t key = 0;
    size_t first = 0, last = 0;
    // For each whole character, finds the blocks its run can lie in and keeps the character with
    // the fewest, the earlier one on a tie. For first characters 10, 20, 20, 30 and key 20, blocks
    // 0 to 2 are kept.
    for (size_t k = 0; k < keys.size(); ++k) {
        // Its run may begin in the last block that begins below it, and go on through every block
        // that begins with it.
        size_t low = 0, high = m_characterBlocks.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            firstOf(middle) < keys[k] ? low = middle + 1 : high = middle;
        }
        const size_t from = low == 0 ? 0 : low - 1;
        high = m_characterBlocks.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            firstOf(middle) <= keys[k] ? low = middle + 1 : high = middle;
        }
        const size_t to = std::max(from, low == 0 ? 0 : low - 1);
        if (k == 0 || to - from < last - first) {
            key = keys[k];
            first = from;
            last = to;
        }
    }
    const uint32_t from = first == 0 ? 0 : m_characterBlocks[first - 1].End;
    const uint32_t to = m_characterBlocks[last].End;
    m_read.resize(to - from);
    if (m_source(m_read.data(), m_read.size(), m_characterBlocksAt + from) != static_cast<int64_t>(m_read.size())) {
        return false;
    }
    const size_t kept = hits.size();
    for (size_t b = first; b <= last; ++b) {
        const size_t begin = (b == 0 ? 0 : m_characterBlocks[b - 1].End) - from;
        const size_t end = m_characterBlocks[b].End - from;
        if (XXH3_64bits(m_read.data() + begin, end - begin) != m_characterBlocks[b].Hash) {
            hits.resize(kept);
            return false;
        }
        for (size_t at = begin; at < end;) {
            // Each run begins with a six-byte head: its 32-bit character and its 16-bit count.
            if (end - at < 6) {
                hits.resize(kept);
                return false;
            }
            const auto runKey = Load<uint32_t>(m_read.data() + at);
            size_t count = Load<uint16_t>(m_read.data() + at + 4);
            at += 6;
            // Runs of other characters in the range are still read through, to find where the next
            // run starts.
            for (; count > 0; --count) {
                Hit hit{};
                if (!ReadHeadword(m_read, at, end, m_entries, hit)) {
                    hits.resize(kept);
                    return false;
                }
                // Only the chosen character's records are kept, each tested against the whole
                // pattern; an entry has one record per character, so it is added at most once.
                if (runKey == key && HeadwordMatches(hit.Headword, pattern, 2)) {
                    hits.push_back(hit);
                }
            }
        }
    }
    // Unlike Find, the whole range of blocks is read with no early stop.
    return true;
}

} // namespace lexivo
