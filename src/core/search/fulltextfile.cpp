// SPDX-License-Identifier: MIT
#include "search/fulltextfile.h"

#include "search/derived.h"
#include "search/headwordindex.h"
#include "store/rawbytes.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace lexivo {

namespace {

// Every index starts with these eight bytes; ReadHead turns away any file that starts otherwise,
// before it reads anything else.
constexpr std::string_view kMagic = "LXFTIDX1";
// Because a block is closed only after the token that reaches this size, every block but the last
// is at least this long, and Find reads one whole block per token.
constexpr size_t kTokenBlockBytes = 4096; // a block of tokens ends at the first token past this
// Row blocks hold this many rows each, so one read brings in 64 rows' codes and headwords;
// ReadRowList expects exactly ceil(rows / 64) entries of 16 bytes.
constexpr uint32_t kRowsPerBlock = 64;
// Past this many rows a word's list carries only row numbers, and the headwords of its later rows
// must come from the row blocks.
constexpr uint32_t kRowsWithData = 512; // rows of a word's list that carry their code and headword
// An apart list costs 24 bytes in its token block (offset and two checksums), and its bytes are
// read from the lists part only when Find reaches its token.
constexpr size_t kLongList = 128;       // bytes of a token's lists past which they stand apart
// The head: magic, head bytes, row count, tables stamp, places and sizes of directory, row list,
// tokens, rows and lists (8 bytes each), the checksum of the directory, then the stamp's text and
// the checksum of the head.
constexpr size_t kFixedHead = 8 + 4 + 4 + 8 + 10 * 8 + 8;
// Most bytes of one part believed: a head that states more is damaged.
constexpr uint64_t kMostBytes = uint64_t{1} << 34;
// Bytes read at open in one call: the head and, for most dictionaries, the directory.
constexpr size_t kFirstRead = 4096;
// A token block's entry in the directory: where its first token starts among the names, where the
// block starts among the blocks, and its checksum.
constexpr size_t kDirectoryEntry = 16;

// Writes value seven bits at a time, lowest first, with the high bit set on every byte but the
// last: 300 (0x12C) becomes 0xAC 0x02.
void AppendVarint(std::string &out, uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

/// Reads a varint at pos; false when the bytes end first or it is longer than ten bytes.
bool ReadVarint(std::string_view bytes, size_t &pos, uint64_t &value)
{
    // The shift stops before 64, so at most ten bytes are taken; an unfinished tenth byte fails
    // like bytes that run out.
    uint64_t result = 0;
    for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[pos++]);
        result |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            value = result;
            return true;
        }
    }
    return false;
}

bool ReadVarint32(std::string_view bytes, size_t &pos, uint32_t &value)
{
    uint64_t wide = 0;
    // Row gaps and counts must fit in 32 bits, and a wider value is treated as damage rather than
    // cut down to size.
    if (!ReadVarint(bytes, pos, wide) || wide > UINT32_MAX) {
        return false;
    }
    value = static_cast<uint32_t>(wide);
    return true;
}

} // namespace

// ---- Writing -----------------------------------------------------------------------------------

void FullTextFileWriter::AddRow(int64_t code, std::string_view title)
{
    // m_titleEnds holds the end of every row except the one being filled; Finish closes the last
    // one. So with rows "ab" and "cde", after the second AddRow the ends are {2} and the titles
    // are "abcde".
    if (!m_codes.empty()) {
        m_titleEnds.push_back(static_cast<uint32_t>(m_titles.size()));
    }
    m_codes.push_back(code);
    m_titles += title;
    // The next AddToken increments this, and the unsigned wrap gives 0, even when the token asks
    // for the same position.
    m_position = UINT32_MAX; // the first token is on position 0
}

void FullTextFileWriter::AddToken(std::string_view token, bool samePosition, bool word)
{
    // A token on the same position as the one before it (an alternative form of one word) shares
    // that position; any other token moves to the next one.
    if (!samePosition || m_position == UINT32_MAX) {
        ++m_position;
    }
    // The token belongs to the row added last, so AddRow must come before any token of a row.
    const auto row = static_cast<uint32_t>(m_codes.size() - 1);
    Token &t = m_tokens[std::string(token)];
    // The first time a token appears in a row, that row is added to its list; later appearances in
    // the same row add only positions.
    if (t.Rows == 0 || t.LastRow != row) {
        if (t.Rows > 0) {
            // A zero ends the previous row's positions. Position gaps are stored plus one, so a
            // zero can only be this end mark.
            t.PositionBytes += '\0';
        }
        // The first row is written as it is, and each later one as its gap from the row before:
        // rows 2, 5, 9 are written 2, 3, 4.
        AppendVarint(t.RowBytes, t.Rows == 0 ? row : row - t.LastRow);
        // Only word tokens, and only the first 512 rows of a list, carry the row's code and
        // headword. The reader pairs these with the first rows of the list.
        if (word && t.Rows < kRowsWithData) {
            const int64_t code = m_codes.back();
            // This is where the current row's headword starts: 0 for the first row, or else the
            // end of the previous row, the last one m_titleEnds holds.
            const uint32_t start = m_codes.size() == 1 ? 0 : m_titleEnds.back();
            // The code is stored as a difference from the previous data row, cast to unsigned; the
            // reader adds it back as int64, so a lower code wraps and returns exactly.
            AppendVarint(t.DataBytes, static_cast<uint64_t>(code - t.LastCode));
            AppendVarint(t.DataBytes, m_titles.size() - start);
            t.DataBytes.append(m_titles, start);
            t.LastCode = code;
        }
        t.LastRow = row;
        ++t.Rows;
        // The first position in a row is stored plus one, so position 0 is written as 1.
        AppendVarint(t.PositionBytes, uint64_t{m_position} + 1);
    } else if (m_position != t.LastPosition) {
        // Positions only grow within a row, so this gap plus one is at least 2. Positions 0 and 3
        // end up as 1, 4, 0.
        AppendVarint(t.PositionBytes, uint64_t{m_position} - t.LastPosition + 1);
    } else {
        return; // the same token twice on one position counts once
    }
    t.LastPosition = m_position;
}

std::string FullTextFileWriter::Finish(const SourceStamp &stamp, uint64_t tablesStamp)
{
    // This closes the headword of the last row, so m_titleEnds has one end for every row, as the
    // row blocks below need.
    if (!m_codes.empty()) {
        m_titleEnds.push_back(static_cast<uint32_t>(m_titles.size()));
    }
    // Token blocks, their directory (entries, then the first tokens) and the long lists.
    std::string lists, tokens, entries, names;
    std::string block;
    std::string_view blockFirst;
    // This closes the current token block. Its directory entry holds the offset of its first token
    // among the names, its offset among the blocks and its checksum, each offset cut to 32 bits.
    auto endBlock = [&] {
        if (block.empty()) {
            return;
        }
        AppendRaw<uint32_t>(entries, static_cast<uint32_t>(names.size()));
        AppendRaw<uint32_t>(entries, static_cast<uint32_t>(tokens.size()));
        AppendRaw<uint64_t>(entries, ChecksumBytes(block));
        names += blockFirst;
        tokens += block;
        block.clear();
    };
    // Tokens in byte order (string_view compares as unsigned bytes, as a search does).
    std::vector<std::pair<std::string_view, Token *>> sorted;
    sorted.reserve(m_tokens.size());
    for (auto &[token, t] : m_tokens) {
        sorted.emplace_back(token, &t);
    }
    // Find's binary search and its scan within a block both depend on this byte order, and the
    // directory's first tokens follow it too.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[token, tokenData] : sorted) {
        Token &t = *tokenData;
        // This ends the last row's positions, since AddToken writes the end mark only when a later
        // row comes.
        t.PositionBytes += '\0';
        if (block.empty()) {
            blockFirst = token;
        }
        AppendVarint(block, token.size());
        block += token;
        AppendVarint(block, t.Rows);
        AppendVarint(block, t.RowBytes.size());
        AppendVarint(block, t.DataBytes.size());
        AppendVarint(block, t.PositionBytes.size());
        // The rows and data are kept together so that a search that needs no positions can read
        // them alone from the lists part.
        const std::string first = t.RowBytes + t.DataBytes;
        // A token entry is its length and bytes, then the row count and the sizes of the three
        // parts, then a flag byte: 0 with the parts inline, or 1 with the list's offset, its
        // rows-and-data checksum and its positions checksum.
        if (first.size() + t.PositionBytes.size() <= kLongList) {
            block += '\0';
            block += first;
            block += t.PositionBytes;
        } else {
            block += '\1';
            AppendRaw<uint64_t>(block, lists.size());
            AppendRaw<uint64_t>(block, ChecksumBytes(first));
            AppendRaw<uint64_t>(block, ChecksumBytes(t.PositionBytes));
            lists += first;
            lists += t.PositionBytes;
        }
        // The check follows the append, so a block can pass 4096 bytes by one token, and a long
        // token still fits in a single block.
        if (block.size() >= kTokenBlockBytes) {
            endBlock();
        }
    }
    endBlock();
    std::string directory;
    // The directory is the block count and the names' size (u32 each), then one 16-byte entry per
    // block, then the first tokens one after another with no separators; TokenBlockPlace finds
    // each name's end from the next entry.
    AppendRaw<uint32_t>(directory, static_cast<uint32_t>(entries.size() / kDirectoryEntry));
    AppendRaw<uint32_t>(directory, static_cast<uint32_t>(names.size()));
    directory += entries;
    directory += names;
    // Row blocks and their list.
    std::string rows, rowList;
    // Each row block is its rows' codes (8 bytes each), then their headword ends relative to the
    // block (4 bytes each), then the headwords. That is 12 bytes per row before the text, the
    // layout ReadRowBlocks checks.
    for (size_t first = 0; first < m_codes.size(); first += kRowsPerBlock) {
        const size_t end = std::min(m_codes.size(), first + kRowsPerBlock);
        block.clear();
        // Headword ends are rebased to the block's first headword, so each block can be read and
        // used on its own.
        const uint32_t titlesFrom = first == 0 ? 0 : m_titleEnds[first - 1];
        for (size_t i = first; i < end; ++i) {
            AppendRaw<int64_t>(block, m_codes[i]);
        }
        for (size_t i = first; i < end; ++i) {
            AppendRaw<uint32_t>(block, m_titleEnds[i] - titlesFrom);
        }
        block.append(m_titles, titlesFrom, m_titleEnds[end - 1] - titlesFrom);
        AppendRaw<uint64_t>(rowList, block.size());
        AppendRaw<uint64_t>(rowList, ChecksumBytes(block));
        rows += block;
    }
    const std::string stampText = stamp.Serialise();
    // The head is 112 fixed bytes (magic at 0, head size at 8, rows at 12, tables stamp at 16,
    // five offset/size pairs from 24, directory checksum at 104), then the stamp text, then an
    // 8-byte checksum of everything before it.
    const uint64_t headSize = kFixedHead + stampText.size() + 8;
    std::string out(kMagic);
    AppendRaw<uint32_t>(out, static_cast<uint32_t>(headSize));
    AppendRaw<uint32_t>(out, static_cast<uint32_t>(m_codes.size()));
    AppendRaw<uint64_t>(out, tablesStamp);
    uint64_t at = headSize;
    // The parts follow the head directly and in this order, each starting where the one before
    // ends; ReadHead rejects any other arrangement.
    for (const std::string *part : {&directory, &rowList, &tokens, &rows, &lists}) {
        AppendRaw<uint64_t>(out, at);
        AppendRaw<uint64_t>(out, part->size());
        at += part->size();
    }
    AppendRaw<uint64_t>(out, ChecksumBytes(directory));
    out += stampText;
    // This checksum covers the head only; each part has its own checksums (directory, token
    // blocks, apart lists and row blocks).
    AppendRaw<uint64_t>(out, ChecksumBytes(out));
    for (const std::string *part : {&directory, &rowList, &tokens, &rows, &lists}) {
        out += *part;
    }
    return out;
}

// ---- Reading -----------------------------------------------------------------------------------

std::unique_ptr<FullTextFile> FullTextFile::Open(const std::string &path, const SourceStamp &stamp,
                                                 uint64_t tablesStamp, uint32_t rows)
{
    // The file stays open for the object's life, and lists and rows are read from it only as
    // searches need them.
    std::unique_ptr<FullTextFile> file(new FullTextFile);
    file->m_file = OpenFile(path, O_RDONLY);
    if (!file->m_file) {
        return nullptr;
    }
    bool regular = false;
    file->m_version = VersionOf(file->m_file.Get(), &regular);
    // Anything that is not a regular file is not read, nor is a file whose identity could not be
    // read; m_size is taken from that identity, not from the bytes read.
    if (!regular || !file->m_version.Identity.Exists) {
        return nullptr;
    }
    file->m_size = static_cast<uint64_t>(file->m_version.Identity.Size);
    return file->ReadHead(stamp, tablesStamp, rows) ? std::move(file) : nullptr;
}

// This holds a whole index in memory, as Finish returns it. Reads then view or copy m_bytes, and
// ReadHead checks it just as it checks a file.
std::unique_ptr<FullTextFile> FullTextFile::FromBytes(std::string bytes, const SourceStamp &stamp, uint64_t tablesStamp,
                                                      uint32_t rows)
{
    std::unique_ptr<FullTextFile> file(new FullTextFile);
    file->m_bytes = std::move(bytes);
    file->m_size = file->m_bytes.size();
    return file->ReadHead(stamp, tablesStamp, rows) ? std::move(file) : nullptr;
}

bool FullTextFile::Read(uint64_t at, uint64_t size, std::string &out) const
{
    // The check is written as size > m_size - at so that at + size cannot overflow. A range past
    // the end fails instead of reading short.
    if (at > m_size || size > m_size - at) {
        return false;
    }
    if (!m_file) {
        out.assign(m_bytes, at, size);
        return true;
    }
    // A short read of the file counts as failure, because the parts' checksums cover whole ranges.
    out.resize(size);
    return ReadAt(m_file.Get(), out.data(), size, static_cast<int64_t>(at)) == static_cast<int64_t>(size);
}

// Unlike Read, the bytes are kept (in m_reads, or in m_bytes in memory) so that out stays valid
// until Forget. Only file reads count toward m_readBytes.
bool FullTextFile::ReadKept(uint64_t at, uint64_t size, std::string_view &out)
{
    if (at > m_size || size > m_size - at) {
        return false;
    }
    if (!m_file) {
        out = std::string_view(m_bytes).substr(at, size);
        return true;
    }
    // Not zeroed first: every byte is read over.
    auto &kept = m_reads.emplace_back(new char[size]);
    m_readBytes += size;
    out = std::string_view(kept.get(), size);
    return ReadAt(m_file.Get(), kept.get(), size, static_cast<int64_t>(at)) == static_cast<int64_t>(size);
}

bool FullTextFile::ReadHead(const SourceStamp &stamp, uint64_t tablesStamp, uint32_t rows)
{
    std::string first;
    // The head has to lie within the first 4096 bytes; a head that says it is longer than what was
    // read is rejected, and most of the time the directory comes in this same read.
    if (!Read(0, std::min<uint64_t>(m_size, kFirstRead), first) || first.size() < kFixedHead ||
        std::string_view(first).substr(0, kMagic.size()) != kMagic) {
        return false;
    }
    const uint32_t headSize = ReadRaw<uint32_t>(first, 8);
    // A head shorter than the fixed fields plus its checksum is rejected before any offset derived
    // from it is used.
    if (headSize < kFixedHead + 8 || headSize > first.size() ||
        ReadRaw<uint64_t>(first, headSize - 8) != ChecksumBytes(std::string_view(first).substr(0, headSize - 8))) {
        return false;
    }
    // The stamp text lies between the fixed fields and the head's checksum. An index with a
    // different stamp, tables stamp or row count than the caller expects is refused, so it will be
    // built again.
    const std::string_view stampText = std::string_view(first).substr(kFixedHead, headSize - 8 - kFixedHead);
    if (ReadRaw<uint32_t>(first, 12) != rows || ReadRaw<uint64_t>(first, 16) != tablesStamp ||
        SourceStamp::Parse(stampText) != stamp) {
        return false;
    }
    Place parts[5];
    uint64_t at = headSize;
    // The five parts are, in order: directory, row list, tokens, rows and lists. Capping each at
    // 2^34 bytes keeps their running sum from overflowing.
    for (size_t i = 0; i < 5; ++i) {
        parts[i].At = ReadRaw<uint64_t>(first, 24 + 16 * i);
        parts[i].Size = ReadRaw<uint64_t>(first, 32 + 16 * i);
        if (parts[i].At != at || parts[i].Size > kMostBytes) {
            return false;
        }
        at += parts[i].Size;
    }
    // The parts have to fill the file exactly, so a file that was cut short or added to fails
    // here, not later during a search.
    if (at != m_size) {
        return false; // cut short or grown
    }
    m_rows = rows;
    m_rowList = parts[1];
    m_tokens = parts[2];
    m_rowPart = parts[3];
    m_lists = parts[4];
    // The directory, checked whole; its entries are checked as a search reads them.
    if (!ReadKept(headSize, parts[0].Size, m_directory)) {
        return false;
    }
    // The buffer is moved out of m_reads so that Forget, which clears m_reads, leaves m_directory
    // valid.
    if (m_file) {
        m_directoryBytes = std::move(m_reads.back()); // kept beyond Forget
        m_reads.pop_back();
    }
    if (ChecksumBytes(m_directory) != ReadRaw<uint64_t>(first, 104) || m_directory.size() < 8) {
        return false;
    }
    m_blockCount = ReadRaw<uint32_t>(m_directory, 0);
    const uint64_t namesSize = ReadRaw<uint32_t>(m_directory, 4);
    // The sizes have to add up: 8 + 16 × blocks + names. An index with no blocks is accepted only
    // when it has no token bytes at all.
    return m_directory.size() == 8 + uint64_t{m_blockCount} * kDirectoryEntry + namesSize &&
           (m_blockCount > 0 || m_tokens.Size == 0);
}

bool FullTextFile::TokenBlockPlace(size_t block, std::string_view &firstToken, Place &place) const
{
    // The block must be below m_blockCount. Names and token blocks both run from this entry's
    // offset to the next entry's, or to the end of their part for the last one.
    const size_t names = 8 + m_blockCount * kDirectoryEntry;
    const std::string_view entry = m_directory.substr(8 + block * kDirectoryEntry, kDirectoryEntry);
    const uint64_t nameStart = ReadRaw<uint32_t>(entry, 0);
    const uint64_t nameEnd = block + 1 < m_blockCount
                                 ? ReadRaw<uint32_t>(m_directory, 8 + (block + 1) * kDirectoryEntry)
                                 : m_directory.size() - names;
    place.At = ReadRaw<uint32_t>(entry, 4);
    const uint64_t end = block + 1 < m_blockCount
                             ? ReadRaw<uint32_t>(m_directory, 8 + (block + 1) * kDirectoryEntry + 4)
                             : m_tokens.Size;
    place.Sum = ReadRaw<uint64_t>(entry, 8);
    // Empty ranges are refused as well as out-of-range ones, so every block has a first token and
    // some bytes.
    if (nameStart >= nameEnd || nameEnd > m_directory.size() - names || place.At >= end || end > m_tokens.Size) {
        return false;
    }
    place.Size = end - place.At;
    firstToken = m_directory.substr(names + nameStart, nameEnd - nameStart);
    return true;
}

bool FullTextFile::ReadRowList()
{
    // The list is read once, and only when a headword is first needed; a dictionary with no rows
    // needs none.
    if (!m_rowBlocks.empty() || m_rows == 0) {
        return true;
    }
    std::string list;
    if (!Read(m_rowList.At, m_rowList.Size, list) ||
        list.size() != (uint64_t{m_rows} + kRowsPerBlock - 1) / kRowsPerBlock * 16) {
        return false;
    }
    uint64_t at = 0;
    std::vector<Place> blocks;
    for (size_t pos = 0; pos < list.size(); pos += 16) {
        const Place block{at, ReadRaw<uint64_t>(list, pos), ReadRaw<uint64_t>(list, pos + 8)};
        // Block offsets are not stored; they are summed from the sizes. The subtraction form
        // cannot overflow, and the sum must end exactly at the rows part's size.
        if (block.Size > m_rowPart.Size - at) {
            return false;
        }
        blocks.push_back(block);
        at += block.Size;
    }
    if (at != m_rowPart.Size) {
        return false;
    }
    m_rowBlocks = std::move(blocks);
    // An empty view here means the block is not read yet. A block that has been read is never
    // empty, since it holds at least 12 bytes per row.
    m_rowBlockBytes.assign(m_rowBlocks.size(), {});
    return true;
}

bool FullTextFile::ReadRowBlocks(size_t first, size_t end)
{
    // The blocks first..end-1 lie next to each other, so they are fetched in one ReadKept and then
    // split.
    const uint64_t from = m_rowBlocks[first].At;
    const uint64_t to = m_rowBlocks[end - 1].At + m_rowBlocks[end - 1].Size;
    std::string_view span;
    if (!ReadKept(m_rowPart.At + from, to - from, span)) {
        return false;
    }
    for (size_t b = first; b < end; ++b) {
        const Place &place = m_rowBlocks[b];
        const std::string_view bytes = span.substr(place.At - from, place.Size);
        if (ChecksumBytes(bytes) != place.Sum) {
            return false;
        }
        // Codes and headword ends of every row the block holds, the ends ascending within its bytes.
        const size_t count = std::min<size_t>(kRowsPerBlock, m_rows - b * kRowsPerBlock);
        // Only the last block can hold fewer than 64 rows: with 130 rows, block 2 holds 2 rows and
        // its headwords start at byte 24.
        const size_t titlesAt = count * 12;
        if (bytes.size() < titlesAt) {
            return false;
        }
        // The ends must never go down and must stay within the headword bytes, so Known can cut
        // headwords out without any further checks.
        uint32_t last = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t rowEnd = ReadRaw<uint32_t>(bytes, count * 8 + i * 4);
            if (rowEnd < last || rowEnd > bytes.size() - titlesAt) {
                return false;
            }
            last = rowEnd;
        }
        // Each block's bytes are taken as soon as that block passes its checks. A failure later in
        // the same span leaves the earlier blocks usable.
        m_rowBlockBytes[b] = bytes;
    }
    return true;
}

bool FullTextFile::ReadRows(std::span<const uint32_t> rows)
{
    // The blocks of rows not known yet; runs of them (with at most one unneeded block between two)
    // are read in one call each, without the blocks read before.
    std::vector<size_t> blocks;
    // Any row out of range fails the whole call. Rows already known are skipped, and a row in the
    // same block as the previous one is not added again.
    for (const uint32_t row : rows) {
        if (row >= m_rows) {
            return false;
        }
        int64_t code = 0;
        std::string_view title;
        if (!Known(row, code, title) && (blocks.empty() || blocks.back() != row / kRowsPerBlock)) {
            blocks.push_back(row / kRowsPerBlock);
        }
    }
    if (blocks.empty()) {
        return true;
    }
    if (!ReadRowList()) {
        return false;
    }
    // Rows may arrive in any order, so their blocks are sorted and duplicates removed before runs
    // are formed.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (size_t i = 0; i < blocks.size();) {
        size_t j = i + 1;
        // Blocks up to two apart join one run, so blocks 3, 5 and 9 become a run 3..5 (block 4
        // read along) and a run 9..9.
        while (j < blocks.size() && blocks[j] - blocks[j - 1] <= 2) {
            ++j;
        }
        // Inside a run, blocks already read are stepped over, and each stretch of unread blocks is
        // read in its own call, so no bytes are read twice.
        const size_t end = blocks[j - 1] + 1;
        for (size_t b = blocks[i]; b < end;) {
            while (b < end && !m_rowBlockBytes[b].empty()) {
                ++b;
            }
            size_t e = b;
            while (e < end && m_rowBlockBytes[e].empty()) {
                ++e;
            }
            if (b < e && !ReadRowBlocks(b, e)) {
                return false;
            }
            b = e;
        }
        i = j;
    }
    return true;
}

bool FullTextFile::Known(uint32_t row, int64_t &code, std::string_view &title) const
{
    // The row blocks are tried first, then the headwords carried by lists found before. Both give
    // views that stay valid only until Forget.
    const size_t b = row / kRowsPerBlock;
    if (b < m_rowBlockBytes.size() && !m_rowBlockBytes[b].empty()) {
        const std::string_view block = m_rowBlockBytes[b];
        const size_t count = std::min<size_t>(kRowsPerBlock, m_rows - b * kRowsPerBlock);
        const size_t i = row % kRowsPerBlock;
        code = ReadRaw<int64_t>(block, i * 8);
        // A row's headword runs from the previous row's end (0 for the first row) to its own; both
        // ends are relative to the block's text, which starts at count × 12.
        const uint32_t start = i == 0 ? 0 : ReadRaw<uint32_t>(block, count * 8 + (i - 1) * 4);
        const uint32_t end = ReadRaw<uint32_t>(block, count * 8 + i * 4);
        title = block.substr(count * 12 + start, end - start);
        return true;
    }
    // A list's codes belong to its first Codes.size() rows, which are ascending, so the row is
    // searched for by binary search among them.
    for (const FullTextPostings *list : m_withData) {
        const auto end = list->Rows.begin() + static_cast<ptrdiff_t>(list->Codes.size());
        const auto found = std::lower_bound(list->Rows.begin(), end, row);
        if (found != end && *found == row) {
            const auto i = static_cast<size_t>(found - list->Rows.begin());
            code = list->Codes[i];
            title = list->Titles[i];
            return true;
        }
    }
    return false;
}

bool FullTextFile::Row(uint32_t row, int64_t &code, std::string_view &title, std::span<const uint32_t> ahead,
                       size_t *readAhead)
{
    // The row is checked against the row count before Known, since Known takes its block from the
    // row without checking it.
    if (row >= m_rows) {
        return false;
    }
    if (Known(row, code, title)) {
        return true;
    }
    // Each miss doubles the caller's read-ahead, up to 4096, so a search that keeps needing new
    // rows fetches more of them at a time.
    if (readAhead != nullptr) {
        *readAhead = std::min<size_t>(*readAhead * 2, 4096);
    }
    // The rows in ahead are read together. If ahead is not empty and does not cover this row's
    // block, the row remains unknown and the result is false.
    return ReadRows(ahead.empty() ? std::span<const uint32_t>(&row, 1) : ahead) && Known(row, code, title);
}

bool FullTextFile::TokenBlock(size_t block, std::string_view &bytes)
{
    // Blocks that have been read are cached by index until Forget. The view points into kept
    // bytes, so the checksum is tested only once per read.
    if (const auto found = m_readTokens.find(block); found != m_readTokens.end()) {
        bytes = found->second;
        return true;
    }
    std::string_view firstToken;
    Place place;
    if (!TokenBlockPlace(block, firstToken, place) || !ReadKept(m_tokens.At + place.At, place.Size, bytes) ||
        ChecksumBytes(bytes) != place.Sum) {
        return false;
    }
    m_readTokens.emplace(block, bytes);
    return true;
}

bool FullTextFile::Find(std::string_view token, bool positions, const FullTextPostings *&out)
{
    // A token that is absent gives an empty list and true. False is returned only when the index
    // is damaged.
    static const FullTextPostings kNone;
    out = &kNone;
    const auto cached = m_found.find(std::string(token));
    // A list cached without positions is read again when positions are asked for; one cached with
    // positions serves both kinds of request.
    if (cached != m_found.end() && (cached->second->WithPositions || !positions)) {
        out = &cached->second->Postings;
        return true;
    }
    // The block whose first token is the last one not after the token.
    size_t low = 0, high = m_blockCount; // the block is below high, and at or above low when any
    // When this ends, low is the number of blocks whose first token is not after the token. With
    // first tokens "b", "k", "r" and token "m", low is 2 and block 1 is read.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        std::string_view firstToken;
        Place place;
        if (!TokenBlockPlace(middle, firstToken, place)) {
            return false;
        }
        if (token < firstToken) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // An empty token, or one that sorts before every first token, cannot be in any block.
    if (token.empty() || low == 0) {
        return true;
    }
    std::string_view bytes;
    if (!TokenBlock(low - 1, bytes)) {
        return false;
    }
    // Each entry in the block is its token length and bytes, its count and three part sizes, a
    // flag, then the inline parts or 24 bytes pointing into the lists part.
    for (size_t pos = 0; pos < bytes.size();) {
        uint64_t length = 0, count = 0, rowBytes = 0, dataBytes = 0, positionBytes = 0;
        if (!ReadVarint(bytes, pos, length) || length > bytes.size() - pos) {
            return false;
        }
        const std::string_view here = bytes.substr(pos, length);
        pos += length;
        if (!ReadVarint(bytes, pos, count) || !ReadVarint(bytes, pos, rowBytes) || !ReadVarint(bytes, pos, dataBytes) ||
            !ReadVarint(bytes, pos, positionBytes) || pos >= bytes.size() || rowBytes > kMostBytes ||
            dataBytes > kMostBytes || positionBytes > kMostBytes) {
            return false;
        }
        const bool apart = bytes[pos++] != '\0';
        const uint64_t firstBytes = rowBytes + dataBytes;
        if (here < token) {
            // An earlier token is skipped over without checks. If a damaged size skips past the
            // end, the loop ends and the token counts as absent.
            pos += apart ? 24 : firstBytes + positionBytes;
            continue;
        }
        if (here != token) {
            // Tokens are sorted within a block, so once a later token is reached, the token sought
            // is not in the index.
            return true; // tokens are in order: it is not there
        }
        // A list needs at least one row and at most one per row of the index. This caps the
        // reserve below.
        if (count == 0 || count > m_rows) {
            return false;
        }
        std::string_view first, positionPart;
        // Only the bytes needed are read from the lists part: the rows and data, plus the
        // positions only when asked for, and each is checked against its own checksum.
        if (apart) {
            if (pos + 24 > bytes.size()) {
                return false;
            }
            const uint64_t at = ReadRaw<uint64_t>(bytes, pos);
            if (at > m_lists.Size || firstBytes + positionBytes > m_lists.Size - at) {
                return false;
            }
            std::string_view read;
            if (!ReadKept(m_lists.At + at, firstBytes + (positions ? positionBytes : 0), read)) {
                return false;
            }
            first = read.substr(0, firstBytes);
            positionPart = read.substr(firstBytes);
            if (ChecksumBytes(first) != ReadRaw<uint64_t>(bytes, pos + 8) ||
                (positions && ChecksumBytes(positionPart) != ReadRaw<uint64_t>(bytes, pos + 16))) {
                return false;
            }
        } else {
            // Inline parts have to lie inside the block, whose checksum already covers them.
            if (firstBytes + positionBytes > bytes.size() - pos) {
                return false;
            }
            first = bytes.substr(pos, firstBytes);
            positionPart = bytes.substr(pos + firstBytes, positionBytes);
        }
        Found found;
        FullTextPostings &p = found.Postings;
        p.Rows.reserve(count);
        size_t at = 0;
        // Gaps after the first must be at least 1, so rows strictly ascend, and each gap must keep
        // the row below m_rows: rows 2, 5, 9 come from 2, 3, 4.
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t gap = 0;
            // The rows' varints are read within the row part only, so they cannot run over into
            // the data; the check after the loop requires them to fill it exactly.
            if (!ReadVarint32(first.substr(0, rowBytes), at, gap) || (i > 0 && gap == 0) ||
                gap >= m_rows - (i == 0 ? 0 : p.Rows.back())) {
                return false;
            }
            p.Rows.push_back(i == 0 ? gap : p.Rows.back() + gap);
        }
        if (at != rowBytes) {
            return false;
        }
        // The codes and headwords the list carries.
        int64_t code = 0;
        // Data entries fill the rest of the first part, one for each of the list's first rows.
        // There can never be more of them than rows, and codes are summed from their differences.
        for (size_t i = 0; at < firstBytes; ++i) {
            uint64_t gap = 0, titleBytes = 0;
            if (i >= p.Rows.size() || !ReadVarint(first, at, gap) || !ReadVarint(first, at, titleBytes) ||
                titleBytes > firstBytes - at) {
                return false;
            }
            code += static_cast<int64_t>(gap);
            p.Codes.push_back(code);
            p.Titles.push_back(first.substr(at, titleBytes));
            at += titleBytes;
        }
        if (positions) {
            p.PositionStart.reserve(count + 1);
            size_t at3 = 0;
            for (uint64_t i = 0; i < count; ++i) {
                p.PositionStart.push_back(static_cast<uint32_t>(p.Positions.size()));
                uint64_t position = 0;
                // A row's positions are read until the zero end mark; each gap stands for the gap
                // minus one, so the bytes 1, 4, 0 give positions 0 and 3.
                for (bool firstOne = true;; firstOne = false) {
                    uint64_t gap = 0;
                    if (!ReadVarint(positionPart, at3, gap)) {
                        return false;
                    }
                    if (gap == 0) {
                        break;
                    }
                    position = firstOne ? gap - 1 : position + gap - 1;
                    if (position > UINT32_MAX) {
                        return false;
                    }
                    p.Positions.push_back(static_cast<uint32_t>(position));
                }
                // Every row in a list has at least one position, so a row ending right after its
                // start means damage.
                if (p.PositionStart.back() == p.Positions.size()) {
                    return false; // a row without a position
                }
            }
            // The positions must use up every byte of their part. A final start entry makes row
            // i's positions run from PositionStart[i] to PositionStart[i + 1].
            if (at3 != positionPart.size()) {
                return false;
            }
            p.PositionStart.push_back(static_cast<uint32_t>(p.Positions.size()));
        }
        found.WithPositions = positions;
        // The vectors' sizes are added to the same count as kept reads, so Forget also frees
        // memory held by the lists that were found.
        m_readBytes += (p.Rows.size() + p.PositionStart.size() + p.Positions.size()) * sizeof(uint32_t) +
                       p.Codes.size() * sizeof(int64_t) + p.Titles.size() * sizeof(std::string_view);
        // An existing entry is overwritten in place rather than replaced, so any pointer to its
        // Postings, including the one in m_withData, keeps pointing at the new list.
        auto kept = m_found.find(std::string(token));
        if (kept == m_found.end()) {
            kept = m_found.emplace(std::string(token), std::make_unique<Found>()).first;
        }
        *kept->second = std::move(found);
        out = &kept->second->Postings;
        // Lists that carry codes and headwords are kept for Known, once each, so a listed row can
        // be shown without reading its row block.
        if (!out->Codes.empty() && std::find(m_withData.begin(), m_withData.end(), out) == m_withData.end()) {
            m_withData.push_back(out);
        }
        return true;
    }
    return true;
}

void FullTextFile::Forget(size_t keep)
{
    // Nothing is dropped while kept reads and found lists stay within keep bytes.
    if (m_readBytes <= keep) {
        return;
    }
    // Pointers from Find, and headword views from Row and Known, become invalid from here on. The
    // directory and the row blocks' places remain, so the next read needs no head or row list.
    m_readBytes = 0;
    m_withData.clear();
    m_found.clear();
    m_readTokens.clear();
    m_reads.clear();
    m_rowBlockBytes.assign(m_rowBlocks.size(), {});
}

} // namespace lexivo
