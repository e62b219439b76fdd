// SPDX-License-Identifier: MIT
#include "store/sortedheadwords.h"

#include <algorithm>
#include <cstring>
#include <xxhash.h>

namespace lexivo {

namespace {

constexpr std::string_view kMagic = "LXSORTED";
constexpr size_t kHeadSize = 32;
constexpr size_t kPlaceSize = 16;
constexpr size_t kBlockTarget = 4096;
constexpr uint8_t kLongLength = 255;

template <typename T> void Append(std::string &out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i) {
        out += static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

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
    XXH3_state_t *state = XXH3_createState();
    if (state == nullptr) {
        return 0;
    }
    XXH3_64bits_reset(state);
    XXH3_64bits_update(state, head.data(), 24);
    XXH3_64bits_update(state, directory.data(), directory.size());
    const uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return hash;
}

bool Matches(std::string_view headword, std::string_view pattern, uint8_t mode)
{
    return mode == 0 ? headword.starts_with(pattern) : headword == pattern;
}

} // namespace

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
    for (size_t at = 0; at < titles.size();) {
        const size_t end = titles.find('\0', at);
        if (items.size() == static_cast<size_t>(entries)) {
            return {};
        }
        uint64_t key = 0;
        for (size_t i = 0; i < 8; ++i) {
            key = key << 8 | (at + i < end ? static_cast<unsigned char>(titles[at + i]) : 0u);
        }
        items.push_back(
            {key, static_cast<uint32_t>(at), static_cast<uint32_t>(end - at), static_cast<uint32_t>(items.size())});
        at = end + 1;
    }
    if (items.size() != static_cast<size_t>(entries)) {
        return {};
    }
    std::sort(items.begin(), items.end(), [titles](const Item &a, const Item &b) {
        if (a.Key != b.Key) {
            return a.Key < b.Key;
        }
        const int order = titles.substr(a.Start, a.Length).compare(titles.substr(b.Start, b.Length));
        return order != 0 ? order < 0 : a.Entry < b.Entry;
    });

    std::string blocks, places, firsts;
    size_t blockStart = 0;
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
        Append<uint16_t>(blocks, static_cast<uint16_t>(item.Entry));
        if (headword.size() < kLongLength) {
            Append<uint8_t>(blocks, static_cast<uint8_t>(headword.size()));
        } else {
            Append<uint8_t>(blocks, kLongLength);
            Append<uint32_t>(blocks, static_cast<uint32_t>(headword.size()));
        }
        blocks += headword;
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
    const std::string directory = places + firsts;
    std::string image(kMagic);
    Append<uint32_t>(image, static_cast<uint32_t>(entries));
    Append<uint32_t>(image, static_cast<uint32_t>(places.size() / kPlaceSize));
    Append<uint32_t>(image, static_cast<uint32_t>(directory.size()));
    Append<uint32_t>(image, static_cast<uint32_t>(blocks.size()));
    Append<uint64_t>(image, HeadHash(image, directory));
    image += directory;
    image += blocks;
    return image;
}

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
    if (entries == 0 || entries > 0xFFFF || blockCount == 0 || blockCount > entries ||
        directoryBytes < uint64_t{blockCount} * kPlaceSize) {
        return nullptr;
    }
    std::string directory(start.substr(kHeadSize, directoryBytes));
    if (directory.size() < directoryBytes) {
        const size_t have = directory.size();
        directory.resize(directoryBytes);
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
    const size_t firstBytes = directoryBytes - size_t{blockCount} * kPlaceSize;
    for (size_t b = 0; b < blockCount; ++b) {
        const char *place = directory.data() + b * kPlaceSize;
        const BlockPlace block{Load<uint32_t>(place), Load<uint32_t>(place + 4), Load<uint64_t>(place + 8)};
        if (block.End <= lastEnd || block.End > blockBytes || block.FirstEnd < lastFirstEnd ||
            block.FirstEnd > firstBytes) {
            return nullptr;
        }
        lastEnd = block.End;
        lastFirstEnd = block.FirstEnd;
        sorted->m_blocks.push_back(block);
    }
    if (lastEnd != blockBytes) {
        return nullptr;
    }
    sorted->m_firsts = directory.substr(size_t{blockCount} * kPlaceSize);
    sorted->m_blocksAt = kHeadSize + directoryBytes;
    sorted->m_source = std::move(source);
    return sorted;
}

std::string_view SortedHeadwords::FirstHeadword(size_t block) const
{
    const uint32_t begin = block == 0 ? 0 : m_blocks[block - 1].FirstEnd;
    return std::string_view(m_firsts).substr(begin, m_blocks[block].FirstEnd - begin);
}

bool SortedHeadwords::Find(std::string_view pattern, uint8_t mode, std::vector<Hit> &hits)
{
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
        size_t low = 0, high = m_blocks.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            before(FirstHeadword(middle)) ? low = middle + 1 : high = middle;
        }
        first = low == 0 ? 0 : low - 1;
        high = m_blocks.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            notPast(FirstHeadword(middle)) ? low = middle + 1 : high = middle;
        }
        last = std::max(first, low == 0 ? 0 : low - 1);
    }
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
        if (XXH3_64bits(m_read.data() + begin, end - begin) != m_blocks[b].Hash) {
            hits.resize(kept);
            return false;
        }
        for (size_t at = begin; at < end;) {
            if (end - at < 3) {
                hits.resize(kept);
                return false;
            }
            const auto entry = Load<uint16_t>(m_read.data() + at);
            size_t length = static_cast<unsigned char>(m_read[at + 2]);
            at += 3;
            if (length == kLongLength) {
                if (end - at < 4) {
                    hits.resize(kept);
                    return false;
                }
                length = Load<uint32_t>(m_read.data() + at);
                at += 4;
            }
            if (length > end - at || entry >= m_entries) {
                hits.resize(kept);
                return false;
            }
            const std::string_view headword(m_read.data() + at, length);
            at += length;
            if (Matches(headword, pattern, mode)) {
                hits.push_back({entry, headword});
            } else if (!before(headword)) {
                return true; // past the headwords wanted
            }
        }
    }
    return true;
}

} // namespace lexivo
