// SPDX-License-Identifier: MIT
// Handwriting: the strokes of a drawn character matched against the stroke medians of
// "strokes.dat" (written by the data build from hanzi-writer-data; format: docs/data-files.md).
//
// Each stroke, drawn or stored, is resampled to a fixed number of points along its length, and
// the character is brought into a unit box (each axis by its own extent, a thin character not
// stretched beyond 2.5 times its thickness). A drawn character is compared with every stored one
// of a near stroke count by aligning the strokes in writing order: a stroke costs the mean
// distance of its points to those of the stroke it is matched with (drawn the wrong way round:
// at a surcharge), a stroke left over or missing costs a fixed amount. Candidates are the stored
// characters of least cost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The file name of the stroke data in the program folder.
inline constexpr std::string_view kStrokeDataName = "strokes.dat";

struct InkPoint
{
    float X = 0; // 0 to 1000, rightwards
    float Y = 0; // 0 to 1000, downwards
};
using InkStroke = std::vector<InkPoint>;

struct HandwritingCandidate
{
    char32_t Character = 0;
    float Cost = 0; // lower is better
};

/// Most strokes a drawing may have; more are never compared (a character has at most 64).
inline constexpr size_t kMaxDrawnStrokes = 64;

class StrokeData
{
public:
    enum class Status
    {
        Loaded,
        Missing,
        Damaged
    };
    static std::unique_ptr<StrokeData> Load(const std::string &path, Status &status);
    static std::unique_ptr<StrokeData> Parse(std::string_view bytes, Status &status);

    /// The stroke medians of a character in writing order; empty when the data lacks it.
    std::vector<InkStroke> StrokesOf(char32_t character) const;
    size_t Size() const { return m_characters.size(); }

    /// The best candidates for the drawn strokes, at most count, best first. No stroke, or
    /// strokes of no length: none.
    std::vector<HandwritingCandidate> Recognise(const std::vector<InkStroke> &drawn, size_t count) const;

    /// Points of a resampled stroke.
    static constexpr size_t kShapePoints = 8;
    using Shape = std::array<InkPoint, kShapePoints>;

private:
    StrokeData() = default;
    std::vector<InkStroke> StrokesOfRecord(uint32_t at) const;

    struct Character
    {
        char32_t Code = 0;
        uint32_t Record = 0; // its record's offset in m_bytes
        uint32_t First = 0;  // its first stroke in m_shapes
        uint32_t Strokes = 0;
    };
    std::string m_bytes;                 // the file
    std::vector<Character> m_characters; // by code point
    std::vector<Shape> m_shapes;         // every stroke resampled and brought into the unit box
};

/// The candidates that held() (those the ticked dictionaries hold as a headword) before the
/// others, each part in its order.
void HeldFirst(std::vector<HandwritingCandidate> &candidates, const std::function<bool(char32_t)> &held);

/// Reads strokes as the command line takes them: JSON, a list of strokes in writing order, each
/// a list of [x, y] points. False with a message (in English) when the text is not that.
bool ParseInkJson(std::string_view json, std::vector<InkStroke> &strokes, std::string &error);

} // namespace lexivo
