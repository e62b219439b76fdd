// SPDX-License-Identifier: MIT
#include "formats/mdictkeyindex.h"

#include "store/rawbytes.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <xxhash.h>

namespace lexivo {

namespace {

constexpr std::string_view kMagic = "LXMDKIX1";
// The head's size is the 8-byte magic, five 8-byte numbers and the 8-byte hash: 8 + 40 + 8 = 56,
// with the hash in its last 8 bytes, at 48.
constexpr size_t kHeadSize = 56;     // the magic, five numbers and the hash
// A directory place is the start (8), the size (8), the key count (4), a zero (4) and the block's
// hash (8): 32 bytes.
constexpr size_t kEntrySize = 32;    // a block's place in the directory
// A block closes once it has reached this size, so it may run past it by up to one key's record
// but never holds fewer than one key.
constexpr size_t kBlockBytes = 4096; // a block ends at the first key past this many bytes
// Most bytes of a directory or a block believed: a head that states more is damaged.
constexpr uint64_t kMostBytes = uint64_t{1} << 30;

// Rounds up to a multiple of 8: 13 gives 16, 16 stays 16, 0 stays 0.
constexpr size_t Padded(size_t size)
{
    return (size + 7) / 8 * 8;
}

// The NUL-ended text at start; with no NUL after start, substr clamps the length and the key runs
// to the end of text.
std::string_view KeyAt(std::string_view text, size_t start)
{
    return text.substr(start, text.find('\0', start) - start);
}

bool Matches(std::string_view key, std::string_view pattern, bool exact)
{
    return exact ? key == pattern : key.starts_with(pattern);
}

} // namespace

// Entry numbers are sorted by their upper-cased key, then laid out in blocks of about kBlockBytes
// while the directory records each block; the head and directory are hashed before the hash is put
// in place, and the blocks go last, outside that hash.
std::string MakeMdictKeyIndex(std::string_view upper, std::string_view titles, std::span<const int32_t> offsets,
                              uint64_t source)
{
    // order starts as 0, 1, ..., n-1, so each sorted element is an entry number that indexes
    // offsets.
    std::vector<int32_t> order(offsets.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int32_t entry) { return KeyAt(upper, static_cast<size_t>(offsets[static_cast<size_t>(entry)])); };
    // string_view compares as unsigned bytes; equal keys stay in entry order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });

    std::string blocks;
    std::string places;
    std::string firstKeys;
    uint64_t blockCount = 0;
    size_t blockStart = 0;
    uint32_t keys = 0;
    // Closes the block from blockStart to the end of blocks, writing its 32-byte directory place,
    // and starts the next one empty.
    const auto endBlock = [&] {
        AppendRaw<uint64_t>(places, blockStart);
        AppendRaw<uint64_t>(places, blocks.size() - blockStart);
        AppendRaw<uint32_t>(places, keys);
        AppendRaw<uint32_t>(places, 0);
        AppendRaw<uint64_t>(places, XXH3_64bits(blocks.data() + blockStart, blocks.size() - blockStart));
        ++blockCount;
        blockStart = blocks.size();
        keys = 0;
    };
    for (const int32_t entry : order) {
        // The first key of each block goes to the directory's first-key list, which Find searches
        // to pick a starting block.
        if (keys == 0) {
            firstKeys += key(entry);
            firstKeys += '\0';
        }
        AppendRaw<int32_t>(blocks, entry);
        blocks += key(entry);
        blocks += '\0';
        blocks += KeyAt(titles, static_cast<size_t>(offsets[static_cast<size_t>(entry)]));
        blocks += '\0';
        ++keys;
        // The test comes after the append, so a block never ends empty: with 1000-byte key
        // records, four make 4000 and the fifth makes 5000 and closes it.
        if (blocks.size() - blockStart >= kBlockBytes) {
            endBlock();
        }
    }
    // A last short block is closed here; with no entries at all no block is written, and Open
    // refuses a block count of 0.
    if (keys > 0) {
        endBlock();
    }
    firstKeys.append(Padded(firstKeys.size()) - firstKeys.size(), '\0');

    std::string out;
    out += kMagic;
    AppendRaw<uint64_t>(out, offsets.size());
    AppendRaw<uint64_t>(out, blockCount);
    // The directory's size counts the first keys after their padding.
    AppendRaw<uint64_t>(out, places.size() + firstKeys.size());
    AppendRaw<uint64_t>(out, blocks.size());
    AppendRaw<uint64_t>(out, source);
    out += places;
    out += firstKeys;
    XXH3_state_t *state = XXH3_createState();
    XXH3_64bits_reset(state);
    // The hash covers the 48 head bytes before its own place, then everything after them, which at
    // this point is only the directory: the same two spans Open hashes.
    XXH3_64bits_update(state, out.data(), kHeadSize - 8);
    XXH3_64bits_update(state, out.data() + kHeadSize - 8, out.size() - (kHeadSize - 8));
    const uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    // Inserting at 48 moves the directory to 56, so it begins right after the full head.
    out.insert(kHeadSize - 8, reinterpret_cast<const char *>(&hash), sizeof hash);
    out += blocks;
    return out;
}

// Every count, size and hash is checked before anything is kept, and the members are set only at
// the end, once all checks have passed.
bool MdictKeyIndex::Open(FileDescriptor file, uint64_t at, uint64_t size, uint64_t count, uint64_t source)
{
    std::string head(kHeadSize, '\0');
    if (size < kHeadSize || ReadAt(file.Get(), head.data(), kHeadSize, static_cast<int64_t>(at)) != kHeadSize ||
        !head.starts_with(kMagic)) {
        return false;
    }
    const auto entries = ReadRaw<uint64_t>(head, 8);
    const auto blockCount = ReadRaw<uint64_t>(head, 16);
    const auto directoryBytes = ReadRaw<uint64_t>(head, 24);
    const auto blockBytes = ReadRaw<uint64_t>(head, 32);
    // Each block holds at least one key, so there can be no more blocks than entries; the
    // directory must hold every block's 32-byte place; head, directory and blocks must fill size
    // exactly.
    if (entries != count || ReadRaw<uint64_t>(head, 40) != source || blockCount == 0 || blockCount > count ||
        directoryBytes > kMostBytes || blockBytes > size || directoryBytes < blockCount * kEntrySize ||
        kHeadSize + directoryBytes + blockBytes != size) {
        return false;
    }
    // The directory is allocated only after its size is capped at kMostBytes.
    std::string directory(static_cast<size_t>(directoryBytes), '\0');
    if (ReadAt(file.Get(), directory.data(), directory.size(), static_cast<int64_t>(at + kHeadSize)) !=
        static_cast<int64_t>(directory.size())) {
        return false;
    }
    XXH3_state_t *state = XXH3_createState();
    XXH3_64bits_reset(state);
    XXH3_64bits_update(state, head.data(), kHeadSize - 8);
    XXH3_64bits_update(state, directory.data(), directory.size());
    const uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (hash != ReadRaw<uint64_t>(head, kHeadSize - 8)) {
        return false;
    }
    // The blocks one after another over all of their bytes, every entry in one of them, and a
    // first key (NUL-ended) for each.
    std::vector<Block> blocks(static_cast<size_t>(blockCount));
    uint64_t next = 0;
    uint64_t keys = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const size_t place = b * kEntrySize;
        blocks[b] = {ReadRaw<uint64_t>(directory, place), ReadRaw<uint64_t>(directory, place + 8),
                     ReadRaw<uint32_t>(directory, place + 16), ReadRaw<uint64_t>(directory, place + 24)};
        // Each block must start where the one before it ended, beginning at 0, so the blocks tile
        // their bytes with no gaps.
        if (blocks[b].Start != next || blocks[b].Size == 0 || blocks[b].Size > kMostBytes || blocks[b].Keys == 0) {
            return false;
        }
        next += blocks[b].Size;
        keys += blocks[b].Keys;
    }
    if (next != blockBytes || keys != count) {
        return false;
    }
    // The first-key views are made from m_directory after the move, so they point into storage
    // that lives as long as the index.
    m_directory = std::move(directory);
    const std::string_view firstKeys = std::string_view(m_directory).substr(blocks.size() * kEntrySize);
    std::vector<std::string_view> first;
    first.reserve(blocks.size());
    // Exactly one NUL-ended key is taken per block; the padding NULs after the last one are
    // ignored. A missing NUL means damage, and the directory is dropped again.
    for (size_t start = 0; first.size() < blocks.size();) {
        const size_t nul = firstKeys.find('\0', start);
        if (nul == std::string_view::npos) {
            m_directory.clear();
            return false;
        }
        first.push_back(firstKeys.substr(start, nul - start));
        start = nul + 1;
    }
    m_file = std::move(file);
    m_blocksAt = at + kHeadSize + directoryBytes;
    m_count = count;
    m_blocks = std::move(blocks);
    m_firstKeys = std::move(first);
    m_read.assign(m_blocks.size(), std::string());
    // m_blockCount is what IsOpen tests, so it is set last.
    m_blockCount = m_blocks.size();
    return true;
}

// Each block is read and checked at most once when it succeeds. An empty string means not yet
// read, which is unambiguous because Open refuses blocks of size 0. A failed read or hash keeps
// nothing, so a later call tries again.
const std::string *MdictKeyIndex::ReadBlock(size_t b)
{
    std::string &bytes = m_read[b];
    if (!bytes.empty()) {
        return &bytes;
    }
    const Block &block = m_blocks[b];
    std::string read(static_cast<size_t>(block.Size), '\0');
    if (ReadAt(m_file.Get(), read.data(), read.size(), static_cast<int64_t>(m_blocksAt + block.Start)) !=
            static_cast<int64_t>(read.size()) ||
        XXH3_64bits(read.data(), read.size()) != block.Hash) {
        return nullptr;
    }
    bytes = std::move(read);
    return &bytes;
}

bool MdictKeyIndex::Find(std::string_view pattern, bool exact, std::vector<Key> &keys)
{
    if (!IsOpen()) {
        return false;
    }
    // Keys that match lie together from the first key not less than the pattern: in the last
    // block whose first key is less than it, or in the first block when none is.
    const auto after = std::lower_bound(m_firstKeys.begin(), m_firstKeys.end(), pattern);
    // Stepping back one block is needed because equal keys may straddle a boundary. With first
    // keys "APPLE", "CAT", "DOG", pattern "CAT" lands on index 1, but block 0 may end with "CAT"
    // keys too, so the search starts at block 0.
    size_t b = after == m_firstKeys.begin() ? 0 : static_cast<size_t>(after - m_firstKeys.begin()) - 1;
    for (; b < m_blockCount; ++b) {
        const std::string *bytes = ReadBlock(b);
        if (bytes == nullptr) {
            return false;
        }
        const std::string_view block(*bytes);
        uint32_t read = 0;
        // Each record is a 4-byte entry, the key and its NUL, then the title and its NUL; read
        // counts records so it can be checked against the directory's key count.
        for (size_t at = 0; at < block.size(); ++read) {
            // With fewer than 4 bytes left for the entry, or with no NUL after the key or title,
            // the record is cut short and the block counts as damaged.
            const size_t keyEnd = at + 4 <= block.size() ? block.find('\0', at + 4) : std::string_view::npos;
            const size_t titleEnd = keyEnd == std::string_view::npos ? keyEnd : block.find('\0', keyEnd + 1);
            if (titleEnd == std::string_view::npos) {
                return false;
            }
            const auto entry = ReadRaw<int32_t>(block, at);
            const std::string_view key = block.substr(at + 4, keyEnd - at - 4);
            if (entry < 0 || static_cast<uint64_t>(entry) >= m_count) {
                return false;
            }
            at = titleEnd + 1;
            // Only in the first block searched can keys before the pattern appear.
            if (key < pattern) {
                continue;
            }
            // In sorted order, the first key at or past the pattern that does not match is greater
            // than every matching key, whether the match is exact or by prefix.
            if (!Matches(key, pattern, exact)) {
                return true; // past the keys that match
            }
            // The title views point into m_read[b], whose bytes stay put once they have been read.
            keys.push_back({entry, block.substr(keyEnd + 1, titleEnd - keyEnd - 1)});
        }
        if (read != m_blocks[b].Keys) {
            return false;
        }
        // If the next block's first key does not match, no later key can match either.
        if (b + 1 < m_blockCount && !Matches(m_firstKeys[b + 1], pattern, exact)) {
            return true; // the next block begins past them
        }
    }
    return true;
}

} // namespace lexivo
