// SPDX-License-Identifier: MIT
// A dictionary's headwords sorted by their bytes, with each one's entry number: a search for the
// headwords that begin with a pattern, or equal it, bisects a small directory and reads the one
// or few blocks the pattern falls in, where a scan reads the whole title file. Derived from a
// title file laid out as the import writes it (each headword right after the NUL of the one
// before, in entry order) and kept beside the layout verdict made for those very files.
//
// The image, little endian:
//   head, 32 bytes    "LXSORTED", uint32 entries, uint32 blocks, uint32 directory bytes,
//                     uint32 block bytes, uint64 XXH3-64 hash of the 24 bytes before it and of
//                     the directory
//   directory         per block 16 bytes: uint32 end of the block in the block bytes, uint32 end
//                     of its first headword in the first-headword bytes, uint64 XXH3-64 hash of
//                     the block; then every block's first headword, one after another
//   blocks            the headwords in byte order (shorter first where one begins the other, then
//                     entry order), each: uint16 entry, uint8 length (255: a uint32 length
//                     follows), the bytes; about 4 KB a block
// Nothing of it is trusted: a head or directory whose hash differs makes no copy (Open), a block
// whose hash differs or whose headwords run past it makes a failed search (Find), and the caller
// searches the title file instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

class SortedHeadwords
{
public:
    /// Reads up to size bytes of the image at offset into out: the bytes read (fewer at its end),
    /// -1 on a failure.
    using Source = std::function<int64_t(char *out, size_t size, uint64_t offset)>;

    /// The image of consecutive titles holding exactly entries headwords (at most 65,535, the
    /// titles ending in a NUL); empty when the titles are not so.
    static std::string Build(std::string_view titles, int32_t entries);

    /// Opens an image whose first bytes were read already (start: the head, and whatever came
    /// with it in the same read); the rest of the directory and the blocks come from source.
    /// nullptr when the head or the directory is damaged.
    static std::unique_ptr<SortedHeadwords> Open(std::string_view start, Source source);

    int32_t EntryCount() const { return m_entries; }

    struct Hit
    {
        int32_t Entry;
        std::string_view Headword; // valid until the next Find
    };
    /// Appends every entry whose headword begins with the pattern (mode 0, kModeNormal) or equals
    /// it (mode 1, kModeExact), in byte order of the headwords. False, with hits left as they
    /// were, for another mode and when a block read is damaged or cut: nothing may be concluded.
    bool Find(std::string_view pattern, uint8_t mode, std::vector<Hit> &hits);

private:
    SortedHeadwords() = default;
    std::string_view FirstHeadword(size_t block) const;

    struct BlockPlace
    {
        uint32_t End;
        uint32_t FirstEnd;
        uint64_t Hash;
    };
    int32_t m_entries = 0;
    std::vector<BlockPlace> m_blocks;
    std::string m_firsts;
    uint64_t m_blocksAt = 0; // where the blocks begin in the image
    Source m_source;
    std::string m_read; // the blocks of the last search
};

} // namespace lexivo
