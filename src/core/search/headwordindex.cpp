// SPDX-License-Identifier: MIT
#include "search/headwordindex.h"

#include "language/fold.h"
#include "search/frequency.h"
#include "store/fileutil.h"
#include "store/gbtext.h"
#include "store/headwordscan.h"
#include "store/taggedtext.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

static_assert(std::endian::native == std::endian::little, "the index files are written little endian");

namespace {

constexpr char kMagic[8] = {'L', 'X', 'H', 'W', 'I', 'D', 'X', '2'};
constexpr size_t kProgressStep = 4096;
// What opening an index reads after its head in the same read: the directory of up to 256 blocks.
constexpr size_t kHeadReadBytes = 8192;

struct Header
{
    char Magic[8];
    uint64_t TableStamp;
    uint32_t Entries;
    uint32_t Keys;
    uint32_t Codes;
    uint32_t Folded;                                         // HeadwordIndex::Folded
    uint32_t TableStatus;                                    // ReadingTable::Status at build time
    uint32_t Blocks;                                         // entries of the directory that follows the header
    uint64_t TitleSize, TitleHash, RecordsSize, RecordsHash; // the folded pair
    uint64_t DirectoryHash;                                  // of the directory
    uint64_t HeadwordBytes;                                  // of all the blocks
};
static_assert(sizeof(Header) == 88);

// The first six syllable numbers of a reading packed most significant first, each plus one so
// that a shorter reading sorts before a longer one it begins: what the keys are sorted by, with
// the rest of the syllables breaking ties.
uint64_t Packed(const SyllableCode *codes, size_t length)
{
    uint64_t packed = 0;
    for (size_t i = 0; i < 6; ++i) {
        packed = packed << 10 | (i < length ? SyllableNumber(codes[i]) + 1u : 0u);
    }
    return packed;
}

// Syllable numbers compared in order, tones left aside; a reading that is a prefix of another
// sorts first.
int CompareNumbers(const SyllableCode *a, size_t aLength, const SyllableCode *b, size_t bLength)
{
    const size_t common = std::min(aLength, bLength);
    for (size_t i = 0; i < common; ++i) {
        const int d = int(SyllableNumber(a[i])) - int(SyllableNumber(b[i]));
        if (d != 0) {
            return d;
        }
    }
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

std::string SiblingPath(const std::string &idxPath, std::string_view suffix)
{
    const size_t dot = idxPath.rfind('.');
    return idxPath.substr(0, dot) + std::string(suffix);
}

} // namespace

uint64_t FileStamp(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        return 0;
    }
    const uint64_t parts[] = {
        static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec)};
    return ChecksumBytes(std::string_view(reinterpret_cast<const char *>(parts), sizeof parts)) | 1;
}

uint64_t ChecksumBytes(std::string_view bytes)
{
    // Four independent lanes of multiply-rotate over 8-byte words, then the tail: several bytes
    // a cycle, so that checking an index costs little beside reading it.
    constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ULL;
    uint64_t lanes[4] = {kPrime, kPrime ^ 1, kPrime ^ 2, kPrime ^ 3};
    const char *p = bytes.data();
    size_t left = bytes.size();
    while (left >= 32) {
        for (auto &lane : lanes) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            lane = std::rotl(lane ^ (word * kPrime), 31) * 0xC2B2AE3D27D4EB4FULL;
            p += 8;
        }
        left -= 32;
    }
    uint64_t hash = bytes.size() * kPrime;
    for (uint64_t lane : lanes) {
        hash = std::rotl(hash ^ lane, 27) * kPrime;
    }
    for (; left > 0; --left, ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 0x100000001B3ULL;
    }
    return hash ^ (hash >> 29);
}

// ---- Building --------------------------------------------------------------------------------

std::unique_ptr<HeadwordIndex> HeadwordIndex::Build(const DictionaryReader &reader, const ReadingTable *table,
                                                    ReadingTable::Status tableStatus, const TraditionalFolder *folder,
                                                    const FrequencyTables &weights, const IndexProgress &progress)
{
    const WordTable noWords;
    const WordTable &words = weights.Words != nullptr ? *weights.Words : noWords;
    const WordTable &characters = weights.Characters != nullptr ? *weights.Characters : noWords;
    std::optional<WeightCodes> ownCodes;
    if (weights.Codes == nullptr) {
        ownCodes.emplace(words, characters);
    }
    const WeightCodes &weightCodes = weights.Codes != nullptr ? *weights.Codes : *ownCodes;
    std::unique_ptr<HeadwordIndex> index(new HeadwordIndex);
    std::vector<uint32_t> headwordBytes; // of each key's headword, while the keys are made
    const int32_t entries = reader.EntryCount();
    index->m_entries = entries;
    index->m_tableStatus = table != nullptr ? ReadingTable::Status::Loaded : tableStatus;
    std::vector<std::string_view> batch;
    if (progress) {
        progress(0, entries);
    }
    for (int32_t first = 0; first < entries; first += static_cast<int32_t>(kProgressStep)) {
        const int32_t end = std::min<int32_t>(entries, first + static_cast<int32_t>(kProgressStep));
        batch.clear();
        for (int32_t entry = first; entry < end; ++entry) {
            batch.push_back(reader.TitleView(entry));
        }
        std::vector<std::string> folded;
        if (folder != nullptr) {
            folded = folder->FoldAll(batch);
        } else {
            folded.assign(batch.begin(), batch.end());
        }
        for (int32_t entry = first; entry < end; ++entry) {
            std::string &headword = folded[static_cast<size_t>(entry - first)];
            // Readings of the folded headword: the table lists words in simplified characters. The
            // weight is that of the headword as stored, which the hits show.
            if (table != nullptr) {
                const std::vector<Syllables> readings = table->ReadingsOf(headword);
                const std::string_view stored = batch[static_cast<size_t>(entry - first)];
                const uint32_t weight = readings.empty() ? 0 : weightCodes.Code(stored);
                const auto storedAt = static_cast<uint32_t>(index->m_headwords.size());
                bool keyed = false;
                for (const Syllables &reading : readings) {
                    if (reading.empty() || reading[0] == kUnknownSyllable || reading.size() > 255) {
                        continue;
                    }
                    index->m_keys.push_back({static_cast<uint32_t>(index->m_codes.size()), storedAt, weight,
                                             static_cast<uint16_t>(entry), static_cast<uint8_t>(reading.size()), 0});
                    headwordBytes.push_back(static_cast<uint32_t>(stored.size()));
                    index->m_codes.insert(index->m_codes.end(), reading.begin(), reading.end());
                    keyed = true;
                }
                if (keyed) {
                    index->m_headwords += stored;
                }
            }
            if (headword != batch[static_cast<size_t>(entry - first)]) {
                index->m_changedEntries.push_back(entry);
                index->m_changedHeadwords.push_back(std::move(headword));
            }
        }
        if (progress) {
            progress(end, entries);
        }
    }
    index->m_foldedState = index->m_changedEntries.empty() ? Folded::Same : Folded::InMemory;

    // Sorted by syllable numbers, then by entry: one run of keys per reading without tones.
    const SyllableCode *codes = index->m_codes.data();
    std::vector<std::pair<uint64_t, uint32_t>> order;
    order.reserve(index->m_keys.size());
    for (uint32_t i = 0; i < index->m_keys.size(); ++i) {
        const Key &key = index->m_keys[i];
        order.emplace_back(Packed(codes + key.Offset, key.Length), i);
    }
    const auto &keys = index->m_keys;
    std::sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        const Key &x = keys[a.second];
        const Key &y = keys[b.second];
        if (x.Length > 6 || y.Length > 6) {
            if (int d = CompareNumbers(codes + x.Offset, x.Length, codes + y.Offset, y.Length); d != 0) {
                return d < 0;
            }
        }
        return a.second < b.second;
    });
    // The keys in that order, each reading and headword moved to follow the one before.
    std::vector<Key> sorted;
    std::vector<SyllableCode> codesInOrder;
    std::string headwordsInOrder;
    sorted.reserve(keys.size());
    codesInOrder.reserve(index->m_codes.size());
    for (const auto &o : order) {
        Key key = keys[o.second];
        const uint32_t offset = key.Offset;
        key.Offset = static_cast<uint32_t>(codesInOrder.size());
        codesInOrder.insert(codesInOrder.end(), codes + offset, codes + offset + key.Length);
        const uint32_t headword = key.Headword;
        key.Headword = static_cast<uint32_t>(headwordsInOrder.size());
        headwordsInOrder.append(index->m_headwords, headword, headwordBytes[o.second]);
        sorted.push_back(key);
    }
    index->m_keys = std::move(sorted);
    index->m_codes = std::move(codesInOrder);
    index->m_headwords = std::move(headwordsInOrder);
    index->m_keyCount = index->m_keys.size();
    index->m_codeCount = index->m_codes.size();
    index->m_headwordBytes = index->m_headwords.size();
    index->MakeBlocks();
    index->m_blockState.assign(index->m_blocks.size(), 1); // made here: whole
    return index;
}

std::unique_ptr<HeadwordIndex> HeadwordIndex::BuildFolded(const DictionaryReader &reader,
                                                          const TraditionalFolder *folder)
{
    std::unique_ptr<HeadwordIndex> index(new HeadwordIndex);
    index->m_entries = reader.EntryCount();
    index->m_hasReadings = false;
    index->FoldAgain(reader, folder);
    return index;
}

// The changed headwords found again from the reader's own: only a headword holding something the
// tables change goes through the converter, all of them in one conversion.
void HeadwordIndex::FoldAgain(const DictionaryReader &reader, const TraditionalFolder *folder)
{
    m_changedEntries.clear();
    m_changedHeadwords.clear();
    if (folder != nullptr) {
        std::vector<int32_t> candidates;
        std::vector<std::string_view> titles;
        for (int32_t entry = 0; entry < m_entries; ++entry) {
            const std::string_view title = reader.TitleView(entry);
            if (folder->MayChange(title)) {
                candidates.push_back(entry);
                titles.push_back(title);
            }
        }
        std::vector<std::string> folded = folder->FoldAll(titles);
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (folded[i] != titles[i]) {
                m_changedEntries.push_back(candidates[i]);
                m_changedHeadwords.push_back(std::move(folded[i]));
            }
        }
    }
    m_foldedState = m_changedEntries.empty() ? Folded::Same : Folded::InMemory;
}

void HeadwordIndex::MakeBlocks()
{
    m_blocks.clear();
    for (size_t first = 0; first < m_keyCount; first += kBlockKeys) {
        const size_t end = std::min(m_keyCount, first + kBlockKeys);
        Block block{};
        block.FirstPacked = Packed(m_codes.data() + m_keys[first].Offset, m_keys[first].Length);
        block.CodeStart = m_keys[first].Offset;
        block.CodeEnd = end < m_keyCount ? m_keys[end].Offset : static_cast<uint32_t>(m_codeCount);
        block.HeadwordStart = m_keys[first].Headword;
        block.HeadwordEnd = end < m_keyCount ? m_keys[end].Headword : static_cast<uint32_t>(m_headwordBytes);
        std::string bytes(reinterpret_cast<const char *>(m_keys.data() + first), (end - first) * sizeof(Key));
        bytes.append(reinterpret_cast<const char *>(m_codes.data() + block.CodeStart),
                     (block.CodeEnd - block.CodeStart) * sizeof(SyllableCode));
        bytes.append(m_headwords, block.HeadwordStart, block.HeadwordEnd - block.HeadwordStart);
        block.Checksum = ChecksumBytes(bytes);
        m_blocks.push_back(block);
    }
}

HeadwordIndex::~HeadwordIndex() = default;

// A block read from disk is used only once its checksum and every key in it were checked.
bool HeadwordIndex::View(size_t block, BlockView &view) const
{
    const Block &b = m_blocks[block];
    const size_t first = block * kBlockKeys;
    const size_t count = std::min(m_keyCount, first + kBlockKeys) - first;
    const size_t keyBytes = count * sizeof(Key);
    const size_t codeBytes = size_t{b.CodeEnd - b.CodeStart} * sizeof(SyllableCode);
    if (!m_file) {
        // Built here: the vectors.
        view = {m_keys.data() + first,
                count,
                m_codes.data() + b.CodeStart,
                b.CodeStart,
                m_headwords.data() + b.HeadwordStart,
                b.HeadwordStart,
                b.HeadwordEnd};
        return true;
    }
    if (m_blockState[block] == 0) {
        bool whole = b.CodeStart <= b.CodeEnd && b.CodeEnd <= m_codeCount && b.HeadwordStart <= b.HeadwordEnd &&
                     b.HeadwordEnd <= m_headwordBytes;
        std::unique_ptr<uint64_t[]> &words = m_blockBytes[block];
        const size_t headwordBytes = whole ? size_t{b.HeadwordEnd - b.HeadwordStart} : 0;
        const size_t bytes = whole ? keyBytes + codeBytes + headwordBytes : 0;
        if (whole) {
            // The keys, their readings and headwords: one read of the block's bytes, which its
            // checksum covers (the bytes after them in the buffer's last word are never looked at).
            words = std::make_unique_for_overwrite<uint64_t[]>((bytes + 7) / 8);
            char *data = reinterpret_cast<char *>(words.get());
            const uint64_t at =
                m_blocksAt + first * sizeof(Key) + uint64_t{b.CodeStart} * sizeof(SyllableCode) + b.HeadwordStart;
            whole = ReadAt(m_file.Get(), data, bytes, static_cast<int64_t>(at)) == static_cast<int64_t>(bytes) &&
                    ChecksumBytes(std::string_view(data, bytes)) == b.Checksum;
        }
        // Each key's reading inside the block's, its headword up to the next key's inside the
        // block's headwords.
        const Key *keys = reinterpret_cast<const Key *>(words.get());
        for (size_t k = 0; whole && k < count; ++k) {
            const Key &key = keys[k];
            const uint32_t headwordEnd = k + 1 < count ? keys[k + 1].Headword : b.HeadwordEnd;
            whole = key.Entry < static_cast<uint32_t>(m_entries) && key.Length > 0 && key.Offset >= b.CodeStart &&
                    uint64_t{key.Offset} + key.Length <= b.CodeEnd && key.Headword >= b.HeadwordStart &&
                    key.Headword <= headwordEnd && headwordEnd <= b.HeadwordEnd;
        }
        if (!whole) {
            words.reset();
        }
        m_blockState[block] = whole ? 1 : 2;
    }
    if (m_blockState[block] != 1) {
        return false;
    }
    const char *data = reinterpret_cast<const char *>(m_blockBytes[block].get());
    view = {reinterpret_cast<const Key *>(data),
            count,
            reinterpret_cast<const SyllableCode *>(data + keyBytes),
            b.CodeStart,
            data + keyBytes + codeBytes,
            b.HeadwordStart,
            b.HeadwordEnd};
    return true;
}

// ---- Writing and reading ---------------------------------------------------------------------

bool HeadwordIndex::Write(const std::string &idxPath, const SourceStamp &stamp, uint64_t tableStamp)
{
    if (PrepareDerivedFolder(std::filesystem::path(idxPath).parent_path().string()) != DerivedFolderState::Usable) {
        return false;
    }
    const std::string titlePath = SiblingPath(idxPath, ".ttl");
    const std::string recordsPath = SiblingPath(idxPath, ".rec");
    Header header{};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.TableStamp = tableStamp;
    header.Entries = static_cast<uint32_t>(m_entries);
    header.Keys = static_cast<uint32_t>(m_keyCount);
    header.Codes = static_cast<uint32_t>(m_codeCount);
    header.Blocks = static_cast<uint32_t>(m_blocks.size());
    header.TableStatus = static_cast<uint32_t>(m_tableStatus);
    header.Folded = static_cast<uint32_t>(m_foldedState == Folded::Same ? Folded::Same : Folded::InFiles);
    if (!m_hasReadings) {
        return false; // the folded headwords alone are never written
    }
    if (m_foldedState == Folded::InMemory) {
        // The changed headwords folded, one after another, each with its NUL, and their entry
        // numbers.
        std::string titles, records;
        records.reserve(m_changedEntries.size() * sizeof(uint32_t));
        for (size_t i = 0; i < m_changedEntries.size(); ++i) {
            const auto entry = static_cast<uint32_t>(m_changedEntries[i]);
            records.append(reinterpret_cast<const char *>(&entry), sizeof entry);
            titles += m_changedHeadwords[i];
            titles += '\0';
        }
        if (!ReplaceFile(titlePath, titles, LinkPolicy::Replace) ||
            !ReplaceFile(recordsPath, records, LinkPolicy::Replace)) {
            return false;
        }
        header.TitleSize = titles.size();
        header.TitleHash = ChecksumBytes(titles);
        header.RecordsSize = records.size();
        header.RecordsHash = ChecksumBytes(records);
    }
    const std::string_view directory(reinterpret_cast<const char *>(m_blocks.data()), m_blocks.size() * sizeof(Block));
    header.DirectoryHash = ChecksumBytes(directory);
    header.HeadwordBytes = m_headwordBytes;
    // The stamp line is padded with blanks to a multiple of 8 bytes, so that the keys of a mapped
    // file are aligned.
    std::string head = stamp.Serialise();
    head.insert(head.size() - 1, (8 - head.size() % 8) % 8, ' ');

    AtomicFile file(idxPath, LinkPolicy::Replace);
    bool written = file.Open() && file.Write(head) &&
                   file.Write(std::string_view(reinterpret_cast<const char *>(&header), sizeof header)) &&
                   file.Write(directory);
    // Each block in one piece: its keys, their readings, their headwords.
    for (size_t block = 0; written && block < m_blocks.size(); ++block) {
        const Block &b = m_blocks[block];
        const size_t first = block * kBlockKeys;
        const size_t count = std::min(m_keyCount, first + kBlockKeys) - first;
        written =
            file.Write(std::string_view(reinterpret_cast<const char *>(m_keys.data() + first), count * sizeof(Key))) &&
            file.Write(std::string_view(reinterpret_cast<const char *>(m_codes.data() + b.CodeStart),
                                        size_t{b.CodeEnd - b.CodeStart} * sizeof(SyllableCode))) &&
            file.Write(std::string_view(m_headwords).substr(b.HeadwordStart, b.HeadwordEnd - b.HeadwordStart));
    }
    written = written && file.Commit();
    if (written && m_foldedState == Folded::InMemory) {
        m_foldedState = Folded::InFiles;
        m_foldedTitlePath = titlePath;
        m_foldedRecordsPath = recordsPath;
        m_titleSize = header.TitleSize;
        m_titleHash = header.TitleHash;
        m_recordsSize = header.RecordsSize;
        m_recordsHash = header.RecordsHash;
        m_foldedChecked = 1; // what was written is what is in memory
    }
    return written;
}

std::unique_ptr<HeadwordIndex> HeadwordIndex::Read(const std::string &idxPath, const SourceStamp &stamp,
                                                   uint64_t tableStamp)
{
    FileDescriptor file = OpenFile(idxPath, O_RDONLY);
    int64_t size = 0;
    if (!file || !IsRegularFile(file.Get(), &size) || size <= 0) {
        return nullptr;
    }
    // The stamp line, padded as Write pads it, and the header, read with as much of the directory
    // as the file holds up to kHeadReadBytes after them (the whole of it for most dictionaries).
    std::string expected = stamp.Serialise();
    expected.insert(expected.size() - 1, (8 - expected.size() % 8) % 8, ' ');
    const size_t headBytes = expected.size() + sizeof(Header);
    const auto head = std::make_unique_for_overwrite<char[]>(headBytes + kHeadReadBytes);
    const int64_t headRead = ReadAt(file.Get(), head.get(), headBytes + kHeadReadBytes, 0);
    if (headRead < static_cast<int64_t>(headBytes) || std::string_view(head.get(), expected.size()) != expected) {
        return nullptr;
    }
    Header header;
    std::memcpy(&header, head.get() + expected.size(), sizeof header);
    const uint64_t directoryAt = headBytes;
    const uint64_t blocksAt = directoryAt + uint64_t{header.Blocks} * sizeof(Block);
    const uint64_t blocksEnd = blocksAt + uint64_t{header.Keys} * sizeof(Key) +
                               uint64_t{header.Codes} * sizeof(SyllableCode) + header.HeadwordBytes;
    if (std::memcmp(header.Magic, kMagic, sizeof kMagic) != 0 || header.TableStamp != tableStamp ||
        header.Entries > static_cast<uint32_t>(kMaxEntries) || header.Folded > 1 || header.TableStatus > 2 ||
        header.Blocks != (uint64_t{header.Keys} + kBlockKeys - 1) / kBlockKeys || header.HeadwordBytes > UINT32_MAX ||
        blocksEnd != static_cast<uint64_t>(size)) {
        return nullptr;
    }
    std::unique_ptr<HeadwordIndex> index(new HeadwordIndex);
    index->m_blocks.resize(header.Blocks);
    const size_t directoryBytes = header.Blocks * sizeof(Block);
    char *directory = reinterpret_cast<char *>(index->m_blocks.data());
    if (headBytes + directoryBytes <= static_cast<uint64_t>(headRead)) {
        std::memcpy(directory, head.get() + headBytes, directoryBytes);
    } else if (ReadAt(file.Get(), directory, directoryBytes, static_cast<int64_t>(directoryAt)) !=
               static_cast<int64_t>(directoryBytes)) {
        return nullptr;
    }
    if (ChecksumBytes(std::string_view(reinterpret_cast<const char *>(index->m_blocks.data()), directoryBytes)) !=
        header.DirectoryHash) {
        return nullptr;
    }
    index->m_entries = static_cast<int32_t>(header.Entries);
    index->m_tableStatus = static_cast<ReadingTable::Status>(header.TableStatus);
    index->m_blockState.assign(header.Blocks, 0);
    index->m_blockBytes.resize(header.Blocks);
    index->m_keyCount = header.Keys;
    index->m_codeCount = header.Codes;
    index->m_blocksAt = blocksAt;
    index->m_headwordBytes = header.HeadwordBytes;
    index->m_file = std::move(file);
    if (header.Folded == static_cast<uint32_t>(Folded::InFiles)) {
        index->m_foldedState = Folded::InFiles;
        index->m_foldedTitlePath = SiblingPath(idxPath, ".ttl");
        index->m_foldedRecordsPath = SiblingPath(idxPath, ".rec");
        index->m_titleSize = header.TitleSize;
        index->m_titleHash = header.TitleHash;
        index->m_recordsSize = header.RecordsSize;
        index->m_recordsHash = header.RecordsHash;
        if (header.RecordsSize == 0 || header.RecordsSize % sizeof(uint32_t) != 0 ||
            header.RecordsSize / sizeof(uint32_t) > header.Entries) {
            return nullptr;
        }
    }
    return index;
}

// The folded pair (a few kilobytes: the changed headwords alone) is read and checked whole at the
// first folded search; a pair that differs from what the .idx recorded is never used.
bool HeadwordIndex::OpenFolded()
{
    if (m_foldedChecked == 0) {
        std::string titles, records;
        bool whole = ReadWholeFile(m_foldedTitlePath, titles) && ReadWholeFile(m_foldedRecordsPath, records) &&
                     titles.size() == m_titleSize && records.size() == m_recordsSize &&
                     ChecksumBytes(titles) == m_titleHash && ChecksumBytes(records) == m_recordsHash &&
                     !titles.empty() && titles.back() == '\0';
        const size_t count = records.size() / sizeof(uint32_t);
        m_changedEntries.clear();
        m_changedHeadwords.clear();
        size_t at = 0;
        for (size_t i = 0; whole && i < count; ++i) {
            uint32_t entry = 0;
            std::memcpy(&entry, records.data() + i * sizeof entry, sizeof entry);
            const size_t end = titles.find('\0', at);
            whole = entry < static_cast<uint32_t>(m_entries) &&
                    (m_changedEntries.empty() || entry > static_cast<uint32_t>(m_changedEntries.back())) &&
                    end != std::string::npos;
            if (whole) {
                m_changedEntries.push_back(static_cast<int32_t>(entry));
                m_changedHeadwords.emplace_back(titles, at, end - at);
                at = end + 1;
            }
        }
        whole = whole && at == titles.size();
        if (!whole) {
            m_changedEntries.clear();
            m_changedHeadwords.clear();
        }
        m_foldedChecked = whole ? 1 : -1;
    }
    return m_foldedChecked > 0;
}

// ---- Searching -------------------------------------------------------------------------------

bool HeadwordIndex::FindPinyin(const std::vector<Syllables> &divisions, bool withPrefixes, PinyinHits &hits) const
{
    const size_t words = (static_cast<size_t>(m_entries) + 63) / 64;
    std::vector<uint64_t> whole(words), prefix(words);
    std::vector<PinyinHits::FoundKey> &found = hits.Found; // every key found
    found.clear();
    bool ok = true;
    for (const Syllables &query : divisions) {
        ok = ok && (query.empty() || FindDivision(query, withPrefixes, whole, prefix, found));
    }
    hits.Whole.clear();
    hits.Prefix.clear();
    // Where each word of bits begins in the lists: an entry's place is then those before its word
    // and the bits below it in the word.
    const auto wholeBefore = std::make_unique_for_overwrite<uint32_t[]>(words);
    const auto prefixBefore = std::make_unique_for_overwrite<uint32_t[]>(words);
    for (size_t w = 0; w < words; ++w) {
        wholeBefore[w] = static_cast<uint32_t>(hits.Whole.size());
        prefixBefore[w] = static_cast<uint32_t>(hits.Prefix.size());
        for (uint64_t bits = whole[w]; bits != 0; bits &= bits - 1) {
            hits.Whole.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        }
        for (uint64_t bits = prefix[w] & ~whole[w]; bits != 0; bits &= bits - 1) {
            hits.Prefix.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        }
    }
    // Every key of an entry carries the same weight and headword: the last one found stands (each
    // place is written, what was there from an earlier search never stays).
    hits.WholeWeights.resize(hits.Whole.size());
    hits.PrefixWeights.resize(hits.Prefix.size());
    hits.WholeHeadwords.resize(hits.Whole.size());
    hits.PrefixHeadwords.resize(hits.Prefix.size());
    for (const PinyinHits::FoundKey &key : found) {
        const size_t w = static_cast<size_t>(key.Entry) / 64;
        const uint64_t below = (uint64_t{1} << (key.Entry % 64)) - 1;
        if (whole[w] >> (key.Entry % 64) & 1) {
            const size_t at = wholeBefore[w] + static_cast<size_t>(std::popcount(whole[w] & below));
            hits.WholeWeights[at] = key.Weight;
            hits.WholeHeadwords[at] = key.Headword;
        } else {
            const uint64_t only = prefix[w] & ~whole[w];
            const size_t at = prefixBefore[w] + static_cast<size_t>(std::popcount(only & below));
            hits.PrefixWeights[at] = key.Weight;
            hits.PrefixHeadwords[at] = key.Headword;
        }
    }
    return ok;
}

bool HeadwordIndex::FindDivision(const Syllables &query, bool withPrefixes, std::vector<uint64_t> &whole,
                                 std::vector<uint64_t> &prefix, std::vector<PinyinHits::FoundKey> &found) const
{
    // The first block that may hold the run of keys beginning with the query: the one before
    // the first block whose first key sorts at or after the query's own sort value.
    const uint64_t packed = Packed(query.data(), query.size());
    const auto after = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                            [&](const Block &block) { return block.FirstPacked < packed; });
    size_t block = after == m_blocks.begin() ? 0 : static_cast<size_t>(after - m_blocks.begin()) - 1;
    BlockView view;
    // Within the checked blocks from there, the first key not before the query.
    size_t at = 0;
    for (; block < m_blocks.size(); ++block) {
        if (!View(block, view)) {
            return false;
        }
        const Key *found = std::partition_point(view.Keys, view.Keys + view.Count, [&](const Key &key) {
            return CompareNumbers(view.Reading(key), key.Length, query.data(), query.size()) < 0;
        });
        at = static_cast<size_t>(found - view.Keys);
        if (at < view.Count) {
            break;
        }
    }
    // The run: readings as long as the query come first (a shorter reading sorts before a
    // longer one it begins).
    for (; block < m_blocks.size(); ++block, at = 0) {
        if (at == 0 && !View(block, view)) {
            return false;
        }
        for (; at < view.Count; ++at) {
            const Key &key = view.Keys[at];
            if (!withPrefixes && key.Length > query.size()) {
                return true;
            }
            const SyllableCode *reading = view.Reading(key);
            if (CompareNumbers(reading, std::min<size_t>(key.Length, query.size()), query.data(), query.size()) != 0) {
                return true;
            }
            if (!MatchesAtStart(query, reading, key.Length)) {
                continue; // a tone differs
            }
            auto &bits = key.Length == query.size() ? whole : prefix;
            bits[key.Entry / 64] |= uint64_t{1} << (key.Entry % 64);
            found.push_back({key.Entry, key.Weight, view.Headword(at)});
        }
    }
    return true;
}

void HeadwordIndex::FindFolded(std::string_view foldedQuery, uint8_t mode, DictionaryReader &original, size_t limit,
                               std::vector<int32_t> &entries)
{
    // A query ends at its first NUL, as the reader takes it.
    foldedQuery = foldedQuery.substr(0, std::min(foldedQuery.size(), foldedQuery.find('\0')));
    if (m_foldedState == Folded::InFiles && !OpenFolded()) {
        // The pair on disk is not what was written: fold again in memory rather than trust it.
        FoldAgain(original, SharedTraditionalFolder());
    }
    // The changed headwords by the per-entry rule of the reader's searches, on their folded forms.
    std::vector<int32_t> changedHits;
    if (!m_changedEntries.empty()) {
        HeadwordRule rule(foldedQuery, mode);
        for (size_t i = 0; i < m_changedEntries.size(); ++i) {
            if (rule.Matches(m_changedHeadwords[i])) {
                changedHits.push_back(m_changedEntries[i]);
            }
        }
    }
    // Every other headword is its own folded form: the reader's search finds those, and the two
    // runs are merged in entry order.
    size_t nextHit = 0, nextChanged = 0;
    for (int32_t entry = original.FindFirst(foldedQuery, mode); entry >= 0 && entries.size() < limit;
         entry = original.FindNext()) {
        while (nextHit < changedHits.size() && changedHits[nextHit] < entry && entries.size() < limit) {
            entries.push_back(changedHits[nextHit++]);
        }
        while (nextChanged < m_changedEntries.size() && m_changedEntries[nextChanged] < entry) {
            ++nextChanged;
        }
        const bool changed = nextChanged < m_changedEntries.size() && m_changedEntries[nextChanged] == entry;
        if (!changed && entries.size() < limit) {
            entries.push_back(entry);
        }
    }
    while (nextHit < changedHits.size() && entries.size() < limit) {
        entries.push_back(changedHits[nextHit++]);
    }
}

// ---- The indexes of a shelf ------------------------------------------------------------------

namespace {

// Where a hit is in hits (hits.size() when it is not there), by its places ordered by slot and
// entry, made at the first call. Out of the way of the lookups in order, which are most.
[[gnu::noinline]] size_t PlaceOf(const std::vector<Hit> &hits, std::vector<uint32_t> &places, const Hit &wanted)
{
    const auto before = [&hits](uint32_t place, const Hit &hit) {
        const Hit &kept = hits[place];
        return kept.Slot != hit.Slot ? kept.Slot < hit.Slot : kept.Entry < hit.Entry;
    };
    if (places.empty()) {
        places.resize(hits.size());
        for (uint32_t place = 0; place < places.size(); ++place) {
            places[place] = place;
        }
        std::sort(places.begin(), places.end(), [&](uint32_t a, uint32_t b) { return before(a, hits[b]); });
    }
    const auto found = std::lower_bound(places.begin(), places.end(), wanted, before);
    return found != places.end() && hits[*found] == wanted ? *found : hits.size();
}

} // namespace

HeadwordIndexes::HeadwordIndexes(std::string programFolder)
    : m_tablePath(NormaliseFolder(programFolder) + std::string(kReadingTableName)), m_frequency(programFolder)
{
}

HeadwordIndexes::~HeadwordIndexes() = default;

FrequencyTables HeadwordIndexes::Weights()
{
    // A missing or damaged table is empty: its headwords weigh least, as when ordering by it.
    m_frequency.Refresh();
    return {&m_frequency.Words(), &m_frequency.Characters(), &m_frequency.Codes()};
}

const ReadingTable *HeadwordIndexes::Table(uint64_t tableStamp)
{
    if (!m_tableTried || m_tableLoadedStamp != tableStamp) {
        m_tableTried = true;
        m_tableLoadedStamp = tableStamp;
        m_table = ReadingTable::Load(m_tablePath, m_tableStatus);
    }
    return m_table.get();
}

HeadwordIndex *HeadwordIndexes::Get(int32_t slot, const DictionaryReader &reader, const IndexProgress &progress,
                                    bool rebuild)
{
    if (slot < 0 || slot >= kMaxSlots || !reader.IsOpen()) {
        return nullptr;
    }
    const uint64_t tableStamp = TablesStamp();
    Cached &cached = m_cached[static_cast<size_t>(slot)];
    if (!rebuild && cached.Index && cached.Index->HasReadings() && cached.Reader == &reader &&
        cached.TableStamp == tableStamp) {
        return cached.Index.get();
    }
    DictionaryPaths paths;
    reader.GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    const SourceStamp stamp = SourceStamp::Of(paths, HeadwordIndex::kBuilderVersion);
    const std::string idxPath = DerivedPath(paths.IndexPath, "headwords", ".idx");
    std::unique_ptr<HeadwordIndex> index = rebuild ? nullptr : HeadwordIndex::Read(idxPath, stamp, tableStamp);
    if (!index || index->EntryCount() != reader.EntryCount()) {
        const ReadingTable *table = Table(m_tableStamp);
        index = HeadwordIndex::Build(reader, table, m_tableStatus, SharedTraditionalFolder(), Weights(), progress);
        // A cache folder that cannot be written leaves the index in memory for this process.
        SweepDerivedFolderOnce();
        if (index->Write(idxPath, stamp, tableStamp)) {
            // Searched where it lies, as any later process does: the keys built in memory go.
            if (std::unique_ptr<HeadwordIndex> written = HeadwordIndex::Read(idxPath, stamp, tableStamp);
                written && written->EntryCount() == reader.EntryCount()) {
                index = std::move(written);
            }
        }
#if defined(__GLIBC__)
        ::malloc_trim(0); // the build's working memory goes back to the system
#endif
    }
    cached.Index = std::move(index);
    cached.Listed = false; // the kept headwords were views into the index replaced
    cached.Reader = &reader;
    cached.TableStamp = tableStamp;
    return cached.Index.get();
}

HeadwordIndex *HeadwordIndexes::GetFolded(int32_t slot, const DictionaryReader &reader)
{
    if (slot < 0 || slot >= kMaxSlots || !reader.IsOpen()) {
        return nullptr;
    }
    const uint64_t tableStamp = TablesStamp();
    Cached &cached = m_cached[static_cast<size_t>(slot)];
    if (cached.Index && cached.Reader == &reader && cached.TableStamp == tableStamp) {
        return cached.Index.get();
    }
    DictionaryPaths paths;
    reader.GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    std::unique_ptr<HeadwordIndex> index =
        HeadwordIndex::Read(DerivedPath(paths.IndexPath, "headwords", ".idx"),
                            SourceStamp::Of(paths, HeadwordIndex::kBuilderVersion), tableStamp);
    if (!index || index->EntryCount() != reader.EntryCount()) {
        index = HeadwordIndex::BuildFolded(reader, SharedTraditionalFolder());
    }
    cached.Index = std::move(index);
    cached.Listed = false; // the kept headwords were views into the index replaced
    cached.Reader = &reader;
    cached.TableStamp = tableStamp;
    return cached.Index.get();
}

// The index is made from the reading table and the frequency tables: a change to any of them
// makes it stale.
uint64_t HeadwordIndexes::TablesStamp()
{
    if (!m_refreshed) {
        Refresh();
    }
    const uint64_t stamps[] = {m_tableStamp, m_weightStamp};
    return ChecksumBytes(std::string_view(reinterpret_cast<const char *>(stamps), sizeof stamps)) | 1;
}

void HeadwordIndexes::Refresh()
{
    m_tableStamp = FileStamp(m_tablePath);
    m_weightStamp = m_frequency.Stamp();
    m_refreshed = true;
}

void HeadwordIndexes::KeepListed(std::vector<Hit> hits, std::vector<std::string_view> headwords)
{
    for (Cached &cached : m_cached) {
        cached.Listed = false;
    }
    headwords.resize(hits.size());
    for (const Hit &hit : hits) {
        if (hit.Slot >= 0 && hit.Slot < kMaxSlots) {
            m_cached[static_cast<size_t>(hit.Slot)].Listed = true;
        }
    }
    m_listedHits = std::move(hits);
    m_listedHeadwords = std::move(headwords);
    m_listedNext = 0;
    m_listedPlaces.clear();
}

std::optional<std::string_view> HeadwordIndexes::Listed(int32_t slot, const DictionaryReader *reader,
                                                        int32_t entry) const
{
    if (slot < 0 || slot >= kMaxSlots || reader == nullptr) {
        return std::nullopt;
    }
    const Cached &cached = m_cached[static_cast<size_t>(slot)];
    if (cached.Reader != reader || !cached.Listed) {
        return std::nullopt;
    }
    const Hit wanted{slot, entry};
    size_t at = m_listedNext;
    if (at < m_listedHits.size() && m_listedHits[at] == wanted) {
        // the next hit in the order kept
    } else if (at > 0 && m_listedHits[at - 1] == wanted) {
        --at; // the same hit again
    } else {
        at = PlaceOf(m_listedHits, m_listedPlaces, wanted);
        if (at == m_listedHits.size()) {
            return std::nullopt;
        }
    }
    m_listedNext = at + 1;
    return m_listedHeadwords[at];
}

void HeadwordIndexes::Forget(int32_t slot)
{
    if (slot >= 0 && slot < kMaxSlots) {
        m_cached[static_cast<size_t>(slot)] = Cached();
    }
}

void HeadwordIndexes::ForgetAll()
{
    for (Cached &cached : m_cached) {
        cached = Cached();
    }
}

} // namespace lexivo
