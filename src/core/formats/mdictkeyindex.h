// SPDX-License-Identifier: MIT
// The keys of an MDict dictionary sorted the way a search compares them: the upper-cased
// headwords (mdictreader.h) as unsigned bytes, equal keys by entry. Kept in the cache folder after
// the reader's snapshot, it lets a normal or exact search read a small directory and the one or
// few blocks that can hold its hits, instead of every headword.
//
// Layout (numbers in the machine's order: the file never leaves the machine):
//   head       the magic, then the entry count, the block count, the directory's bytes, the
//              blocks' bytes and the mark of the .mdx it was made from (8 bytes each), then an
//              XXH3-64 hash of the head before it and of the directory;
//   directory  per block where it starts among the blocks and its bytes (8 bytes each), its key
//              count and a 4-byte zero, and an XXH3-64 hash of its bytes; then each block's first
//              key followed by a NUL, padded with NULs to a multiple of 8;
//   blocks     per key in sorted order its entry (4 bytes), the key upper-cased and the headword
//              as stored, each followed by a NUL.
// Nothing in it is trusted: the head and the directory are checked when it is opened, each block
// when it is read; a search over an index found damaged says so, and the caller scans instead.
#pragma once

#include "store/fileutil.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The index bytes of the headwords: upper and titles laid out one after another with a NUL
/// each, headword i starting at offsets[i] in both. source marks the .mdx they came from
/// (MdictReader's choice), so that an index of another file is not taken for its own.
std::string MakeMdictKeyIndex(std::string_view upper, std::string_view titles, std::span<const int32_t> offsets,
                              uint64_t source);

class MdictKeyIndex
{
public:
    /// Reads the head and the directory of the index that lies at `at` in the file and takes
    /// `size` bytes there, and keeps the file open for the blocks. False (nothing taken) when they
    /// are damaged, or are not of `count` entries and of the .mdx marked source.
    bool Open(FileDescriptor file, uint64_t at, uint64_t size, uint64_t count, uint64_t source);
    bool IsOpen() const { return m_blockCount > 0; }

    /// One key read from a block: its entry and headword as stored (valid while the index lives).
    struct Key
    {
        int32_t Entry;
        std::string_view Title;
    };
    /// The keys whose upper-cased text equals the pattern (exact) or begins with it (otherwise),
    /// appended in key order. False when a block it needed could not be read or was damaged.
    bool Find(std::string_view pattern, bool exact, std::vector<Key> &keys);

private:
    struct Block
    {
        uint64_t Start = 0;
        uint64_t Size = 0;
        uint32_t Keys = 0;
        uint64_t Hash = 0;
    };
    const std::string *ReadBlock(size_t b);

    FileDescriptor m_file;
    uint64_t m_blocksAt = 0;
    uint64_t m_count = 0;
    size_t m_blockCount = 0;
    std::vector<Block> m_blocks;
    std::vector<std::string_view> m_firstKeys; // into m_directory
    std::string m_directory;
    std::vector<std::string> m_read; // blocks read so far, by block number (empty when not read)
};

} // namespace lexivo
