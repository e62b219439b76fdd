// SPDX-License-Identifier: MIT
// The stroke outlines the character panel draws: "outlines.dat" in the program folder, written by
// the data build from hanzi-writer-data (format: docs/data-files.md). Opening reads the file's
// index only (76 KB); a character's record is read from the file when it is asked for, so the
// 9 MB of outlines are never read whole.
#pragma once

#include "characters/handwriting.h" // InkPoint, InkStroke
#include "store/fileutil.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexivo {

/// The file name of the stroke outlines in the program folder.
inline constexpr std::string_view kOutlineDataName = "outlines.dat";

/// The outlines' box: x rightwards and y downwards, 0 to 1024 each.
inline constexpr float kOutlineBox = 1024;

/// One command of an outline path, as SVG has them.
struct OutlineCommand
{
    enum class Kind : uint8_t
    {
        Move,  // to Points[0]
        Line,  // to Points[0]
        Quad,  // through Points[0] to Points[1]
        Cubic, // through Points[0] and Points[1] to Points[2]
        Close
    };
    Kind Type = Kind::Close;
    std::array<InkPoint, 3> Points{};
};

struct StrokeOutline
{
    std::vector<OutlineCommand> Path; // the stroke's outline, closed
    InkStroke Median;                 // the line along its middle, from where the brush starts
};

class OutlineData
{
public:
    enum class Status
    {
        Loaded,
        Missing,
        Damaged // the header or the index is not whole or not in order
    };
    /// Opens the file and reads its index.
    static std::unique_ptr<OutlineData> Open(const std::string &path, Status &status);
    /// The file's bytes held in memory (the tests).
    static std::unique_ptr<OutlineData> Parse(std::string_view bytes, Status &status);

    /// The strokes of the character in writing order; empty when the data lacks the character or
    /// its record is damaged (cut short, a command of no kind, a point outside the box).
    std::vector<StrokeOutline> StrokesOf(char32_t character) const;
    bool Holds(char32_t character) const;
    size_t Size() const { return m_index.size(); }

private:
    OutlineData() = default;
    bool ReadIndex(std::string_view header, uint64_t fileSize);
    /// The bytes of the record at index position i.
    std::string RecordAt(size_t i) const;

    FileDescriptor m_file;                              // the open file; none when parsed from memory
    std::string m_bytes;                                // the file, when parsed from memory
    uint64_t m_size = 0;                                // of the file
    std::vector<std::pair<char32_t, uint32_t>> m_index; // code point, record offset; by code point
};

/// Reads one record of outlines.dat; empty when it is not well formed (tests and the reader).
std::vector<StrokeOutline> ParseOutlineRecord(std::string_view record);

} // namespace lexivo
