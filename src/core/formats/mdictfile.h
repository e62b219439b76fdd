// SPDX-License-Identifier: MIT
// MDict files, read in place: a .mdx of entries (keys and their text, usually HTML) or a .mdd of
// resources (keys are file names such as "\img\pic.png", records their bytes).
//
// Layout (numbers big-endian unless said otherwise; a "number" is 8 bytes in format 2.0 and 4 in
// format 1.2):
//   header      4-byte length, the header XML in UTF-16LE (<Dictionary .../> or
//               <Library_Data .../> with GeneratedByEngineVersion, Encoding, Encrypted, Title,
//               StyleSheet ...), its Adler-32 little-endian
//   key section 2.0: five numbers (key blocks, entries, key-info bytes decompressed, key-info
//               bytes, key-block bytes) and their Adler-32; 1.2: four numbers (no decompressed
//               size, no checksum). Then the key info (2.0: a compressed block; with Encrypted
//               bit 2 its data scrambled with a key made by RIPEMD-128 from its checksum; 1.2:
//               stored as is): per key block its entry count, first and last key, compressed
//               and decompressed size. Then the key blocks: per key the offset of its record
//               (a number) and the key text ending in a NUL (two bytes in UTF-16).
//   records     four numbers (record blocks, entries, block-info bytes, block bytes), the sizes
//               of each block (compressed, decompressed), then the blocks.
//   A block is a 4-byte little-endian type (0 stored, 1 LZO, 2 zlib), the Adler-32 of its
//   decompressed bytes, then its data.
// A record runs from its key's offset to the next key's offset in the decompressed records laid
// end to end.
//
// Open reads the header and every key once and checks every size and checksum the format
// states; record blocks are read with pread and decompressed when an entry needs them, a few
// kept. Nothing is mapped: the file may change behind the reader, which then only reads damaged
// bytes and says so. Errors: Open and ReadRecord give a sentence naming the file (messages.h);
// nothing throws.
#pragma once

#include "store/fileutil.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lexivo {

/// Most bytes one block (key info, key block, record block) may decompress to, and most bytes of
/// one record: a header that states more is refused, never believed.
inline constexpr uint64_t kMdictMaxBlock = uint64_t{64} << 20;
/// Most entries of one file, and most bytes of all its keys together.
inline constexpr uint64_t kMdictMaxEntries = uint64_t{16} << 20;
inline constexpr uint64_t kMdictMaxKeyBytes = uint64_t{512} << 20;
/// Record blocks kept decompressed.
inline constexpr size_t kMdictCachedBlocks = 4;

class MdictFile
{
public:
    /// Opens a .mdx or .mdd and reads its keys. nullptr when it cannot be read, with problem set
    /// to the sentence to show. With recordOffsets (what RecordOffsets gave for this very file,
    /// kept elsewhere, and kept by the caller while the file is open), the key blocks are not
    /// read: the file has no keys (Key gives none), only its records; offsets that do not fit the
    /// file are refused like the file's own.
    static std::unique_ptr<MdictFile> Open(const std::string &path, std::string &problem,
                                           std::span<const uint64_t> recordOffsets = {});
    ~MdictFile();
    MdictFile(const MdictFile &) = delete;
    MdictFile &operator=(const MdictFile &) = delete;

    const std::string &Path() const { return m_path; }
    /// A file of resources (.mdd) rather than entries.
    bool IsResources() const { return m_resources; }
    /// The header's attributes, UTF-8 (entities decoded); empty when absent.
    std::string Attribute(std::string_view name) const;
    /// The encoding of keys and records, as iconv names it ("UTF-8", "UTF-16LE", "GB18030", "BIG5").
    const std::string &Encoding() const { return m_encoding; }

    size_t KeyCount() const { return m_recordOffsets.size(); }
    /// Key i in UTF-8 (empty when the file was opened without its keys).
    std::string_view Key(size_t i) const;
    /// Where each record starts in the records laid end to end.
    std::span<const uint64_t> RecordOffsets() const { return m_recordOffsets; }
    /// The bytes of record i as stored. False with problem set when they cannot be read.
    bool ReadRecord(size_t i, std::string &out, std::string &problem) const;
    /// Record i of a .mdx as UTF-8 text (trailing NULs dropped); nullopt with problem set.
    std::optional<std::string> Text(size_t i, std::string &problem) const;
    /// The key naming a resource of a .mdd: letters compared without case, '/' as '\', a leading
    /// '\' optional ("img/pic.png" finds "\img\pic.png"). nullopt when there is none.
    std::optional<size_t> FindResource(std::string_view name) const;
    /// The identity of the file when it was opened.
    const FileIdentity &Seen() const { return m_seen; }

private:
    MdictFile() = default;
    struct RecordBlock
    {
        uint64_t FileOffset = 0;
        uint64_t Stored = 0; // compressed bytes, with the 8-byte block head
        uint64_t Start = 0;  // offset of its first byte in the records laid end to end
        uint64_t Size = 0;   // decompressed bytes
    };
    bool Load(std::string &problem, bool readKeys);
    const std::string *Block(size_t b, std::string &problem) const;

    std::string m_path;
    FileDescriptor m_file;
    FileIdentity m_seen;
    int64_t m_size = 0;
    bool m_resources = false;
    std::string m_encoding = "UTF-8";
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::string m_keys;                        // every key in UTF-8, one after another
    std::vector<uint32_t> m_keyOffsets;        // where key i starts in m_keys (it ends at the next)
    std::vector<uint64_t> m_ownRecordOffsets;  // as read from the key blocks
    std::span<const uint64_t> m_recordOffsets; // where record i starts in the records laid end to end
    uint64_t m_recordsSize = 0;
    std::vector<RecordBlock> m_blocks;
    mutable std::list<std::pair<size_t, std::string>> m_cache; // most recently used first
    mutable std::unordered_map<std::string, size_t> m_resourceKeys;
};

/// Undoes the scrambling of an encrypted key info (header Encrypted bit 2): its data from the
/// ninth byte on, keyed by MdictKeyInfoKey.
void MdictUnscramble(std::string &data, const unsigned char key[16]);
/// The 16-byte key of a key info whose checksum bytes (bytes 4 to 7) are given: RIPEMD-128 of
/// them followed by 0x95 0x36 0x00 0x00.
void MdictKeyInfoKey(std::string_view checksum, unsigned char key[16]);

/// HTML as the plain text of an entry, UTF-8: style sheets and scripts dropped, then tags as
/// PlainFromMarkup drops them (paragraph marks "</P>").
std::string MdictPlainText(std::string_view html);

} // namespace lexivo
