// SPDX-License-Identifier: MIT
// The full-text index file of one dictionary (fulltext.h): for every token of its explanations the
// rows that hold it and the positions in each, and per row its order code and headword, so that a
// search reads a few small blocks and lists its hits without the dictionary's title file.
//
// Rows are the dictionary's entries in the order a search lists them (fulltext.cpp's row codes,
// ascending); a token's rows are row numbers in that order. Positions count the tokens of the text
// from 0; a token written on the same position as the one before it (a sense marker) does not
// advance them. The list of a word (not of a character, a gap or a marker) also holds the code and
// headword of its first 512 rows: the hits of a query holding a word are all rows of that word, and
// most are listed from there without reading the rows part.
//
// Layout (numbers in the machine's order: the file never leaves the machine):
//   head       the magic, the bytes of the head, the row count, the stamp of the frequency tables,
//              the places and sizes of the five parts below, a checksum of the directory, the
//              dictionary's stamp (derived.h) and a checksum of the head before it;
//   directory  per block of tokens its first token, its size and checksum;
//   row list   per block of kRowsPerBlock rows its size and checksum;
//   tokens     blocks of about 4 KB: per token (in byte order) its bytes, its row count, the sizes
//              of its rows, of their codes and headwords and of its positions (varints), then the
//              three (when small) or their place and the checksums of the first two and of the
//              positions;
//   rows       per block of rows their codes, the end of each headword and the headwords;
//   lists      the lists of tokens too long to stand in their block.
// A token's rows are gaps from the row before (as varints), its codes and headwords per row the
// gap from the code before and the headword's bytes (varints) with the bytes, its positions per
// row the gaps from the position before plus one, ending in 0.
// Nothing in it is trusted: the head and the directory are checked when it is opened, the row list
// when first needed, each block and each list when read; a read that fails a check says so and the
// caller builds the index again.
#pragma once

#include "store/fileutil.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lexivo {

struct SourceStamp;

/// Collects the tokens of the rows, one row after another, and lays out the file.
class FullTextFileWriter
{
public:
    /// The next row (rows come in ascending code order) with its headword as stored.
    void AddRow(int64_t code, std::string_view title);
    /// A token of the current row: on the next position, or on the same as the token before. The
    /// list of a word keeps the codes and headwords of its first rows.
    void AddToken(std::string_view token, bool samePosition, bool word);
    /// The whole file for the dictionary of that stamp, ordered by the tables of tablesStamp.
    std::string Finish(const SourceStamp &stamp, uint64_t tablesStamp);

private:
    struct Token
    {
        uint32_t Rows = 0;
        uint32_t LastRow = 0;
        uint32_t LastPosition = 0;
        int64_t LastCode = 0;
        std::string RowBytes, DataBytes, PositionBytes;
    };
    std::unordered_map<std::string, Token> m_tokens;
    std::vector<int64_t> m_codes;
    std::string m_titles;
    std::vector<uint32_t> m_titleEnds;
    uint32_t m_position = 0;
};

/// The rows of one token, with their positions when asked for.
struct FullTextPostings
{
    std::vector<uint32_t> Rows;
    std::vector<uint32_t> PositionStart; // per row, into Positions; one more at the end
    std::vector<uint32_t> Positions;
    // The codes and headwords of the first rows, when the list carries them.
    std::vector<int64_t> Codes;
    std::vector<std::string_view> Titles;
};

/// An index file opened for searching: read through a file descriptor a block at a time, or held
/// whole in memory (an index that could not be written).
class FullTextFile
{
public:
    /// Opens the index at path when it was made from the dictionary of stamp with rows rows and
    /// by the tables of tablesStamp; nullptr when missing, damaged or made from anything else.
    static std::unique_ptr<FullTextFile> Open(const std::string &path, const SourceStamp &stamp, uint64_t tablesStamp,
                                              uint32_t rows);
    /// The same over the bytes of an index held in memory.
    static std::unique_ptr<FullTextFile> FromBytes(std::string bytes, const SourceStamp &stamp, uint64_t tablesStamp,
                                                   uint32_t rows);

    /// The version of the file at path as it was opened; Identity.Exists false for one in memory.
    const FileVersion &Version() const { return m_version; }

    /// The postings of a token (none when it does not occur), with positions when asked; false
    /// when a block it needed failed its check. The result is kept until Forget.
    bool Find(std::string_view token, bool positions, const FullTextPostings *&out);
    /// Reads the blocks of these rows not known yet, a run of them at a time (rows ascending);
    /// false when one failed its check. Row reads those it needs one by one otherwise.
    bool ReadRows(std::span<const uint32_t> rows);
    /// The code and headword of a row; false when its block failed its check. The headword stays
    /// valid until Forget. A row not read yet is read with the rows ahead (from it on, ascending),
    /// and readAhead (when given) doubled.
    bool Row(uint32_t row, int64_t &code, std::string_view &title, std::span<const uint32_t> ahead = {},
             size_t *readAhead = nullptr);
    /// Forgets the blocks and postings read so far when they take more than keep bytes (the
    /// headwords handed out go with them). What is kept was checked when read, from the file as it
    /// was opened: a file changed since is opened again, not read on (fulltext.cpp).
    void Forget(size_t keep = 0);

private:
    struct Place
    {
        uint64_t At = 0;
        uint64_t Size = 0;
        uint64_t Sum = 0;
    };

    FullTextFile() = default;
    bool ReadHead(const SourceStamp &stamp, uint64_t tablesStamp, uint32_t rows);
    bool Read(uint64_t at, uint64_t size, std::string &out) const;
    /// Reads bytes kept until Forget (a view into the index itself when it is held in memory).
    bool ReadKept(uint64_t at, uint64_t size, std::string_view &out);
    bool ReadRowList();
    bool ReadRowBlocks(size_t first, size_t end);
    /// The code and headword of a row from a list or a row block read before; false when none has it.
    bool Known(uint32_t row, int64_t &code, std::string_view &title) const;
    bool TokenBlock(size_t block, std::string_view &bytes);

    FileDescriptor m_file;
    std::string m_bytes; // the whole index, when held in memory
    FileVersion m_version;
    uint64_t m_size = 0;
    uint32_t m_rows = 0;
    Place m_rowList, m_tokens, m_rowPart, m_lists;
    /// Where a token block lies and its first token, from the directory; false when they do not fit.
    bool TokenBlockPlace(size_t block, std::string_view &firstToken, Place &place) const;
    std::vector<Place> m_rowBlocks;
    std::string_view m_directory; // the token blocks' count, names' bytes, entries and names
    std::unique_ptr<char[]> m_directoryBytes;
    size_t m_blockCount = 0;
    std::unordered_map<size_t, std::string_view> m_readTokens; // into m_reads
    std::vector<std::unique_ptr<char[]>> m_reads;              // blocks, lists and runs of row blocks
    size_t m_readBytes = 0;                                    // of m_reads and of the postings in m_found
    std::vector<std::string_view> m_rowBlockBytes;             // per row block: its bytes once read and checked
    struct Found
    {
        FullTextPostings Postings;
        bool WithPositions = false;
    };
    std::unordered_map<std::string, std::unique_ptr<Found>> m_found;
    std::vector<const FullTextPostings *> m_withData; // lists read that carry codes and headwords
};

} // namespace lexivo
