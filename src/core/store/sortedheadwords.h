// SPDX-License-Identifier: MIT
// A dictionary's headwords sorted by their bytes, with each one's entry number, and the entries
// holding each character: a search for the headwords that begin with a pattern or equal it
// bisects a small directory and reads the one or few blocks the pattern falls in; a search for
// those that hold it reads the entries of one of its characters and looks at their headwords
// alone. A scan reads the whole title file. Derived from a title file laid out as the import
// writes it (each headword right after the NUL of the one before, in entry order) and kept beside
// the layout verdict made for those very files.
//
// The image, little endian, two parts one after the other:
//   headwords
//     head, 32 bytes  "LXSORTED", uint32 entries, uint32 blocks, uint32 directory bytes,
//                     uint32 block bytes, uint64 XXH3-64 hash of the 24 bytes before it and of
//                     the directory
//     directory       per block 16 bytes: uint32 end of the block in the block bytes, uint32 end
//                     of its first headword in the first-headword bytes, uint64 XXH3-64 hash of
//                     the block; then every block's first headword, one after another
//     blocks          the headwords in byte order (shorter first where one begins the other, then
//                     entry order), each: uint16 entry, uint8 length (255: a uint32 length
//                     follows), the bytes; about 4 KB a block
//   characters
//     head, 32 bytes  "LXCHARS1", uint32 blocks, uint32 directory bytes, uint32 block bytes,
//                     uint32 0, uint64 XXH3-64 hash of the 24 bytes before it and of the directory
//     directory       per block 16 bytes: uint32 end of the block, uint32 its first character,
//                     uint64 XXH3-64 hash of the block
//     blocks          by character (its bytes as a big-endian number: one, two or four bytes, as
//                     CharLength walks a headword from its start), the entries whose headword holds
//                     it, in entry order, each as in the headwords' blocks; a block is runs of
//                     uint32 character, uint16 count and that many entries, the run of a character
//                     going on in the next block under the same character; about 4 KB a block
// Nothing of it is trusted: a head or directory whose hash differs makes no copy (Open; the
// characters' when a search first needs them), a block whose hash differs or whose headwords run
// past it makes a failed search (Find), and the caller searches the title file instead.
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

    /// A source over an image held in a string, read as the string is at each call (which must
    /// outlive the source).
    static Source StringSource(const std::string &image);

    /// The image of consecutive titles holding exactly entries headwords (at most 65,535, the
    /// titles ending in a NUL); empty when the titles are not so.
    static std::string Build(std::string_view titles, int32_t entries);

    /// Opens an image whose first bytes were read already (start: the head, and whatever came
    /// with it in the same read); the rest of the directory and the blocks come from source.
    /// nullptr when the head or the directory is damaged.
    static std::unique_ptr<SortedHeadwords> Open(std::string_view start, Source source);

    int32_t EntryCount() const { return m_entries; }

    /// Whether Find answers a search for this pattern in this mode: normal and exact always,
    /// include for a pattern holding a whole character.
    static bool Answers(std::string_view pattern, uint8_t mode);

    struct Hit
    {
        int32_t Entry;
        std::string_view Headword; // valid until the next Find
    };
    /// Appends every entry whose headword begins with the pattern (mode 0, kModeNormal) or equals
    /// it (mode 1, kModeExact), in byte order of the headwords; or holds it starting on a
    /// character boundary (mode 2, kModeInclude), in entry order. False, with hits left as they
    /// were, for a search it does not answer (Answers), and when a part read is damaged or cut:
    /// nothing may be concluded.
    bool Find(std::string_view pattern, uint8_t mode, std::vector<Hit> &hits);

private:
    SortedHeadwords() = default;
    std::string_view FirstHeadword(size_t block) const;
    bool FindIncluding(std::string_view pattern, std::vector<Hit> &hits);
    bool OpenCharacters();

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

    // The characters' part: where it begins, and once opened, its blocks (End, first character
    // in FirstEnd, Hash).
    uint64_t m_charactersAt = 0;
    int m_charactersState = 0; // 0 not opened yet, 1 opened, -1 damaged
    std::vector<BlockPlace> m_characterBlocks;
    uint64_t m_characterBlocksAt = 0;
};

} // namespace lexivo
