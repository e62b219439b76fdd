// SPDX-License-Identifier: MIT
#include "characters/handwriting.h"

#include "store/fileutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lexivo {

namespace {

constexpr std::string_view kMagic("LXSTROKES1\0\0", 12);
constexpr float kMissingStroke = 0.45f; // a stroke drawn and not stored, or stored and not drawn
constexpr float kReversed = 0.12f;      // a stroke drawn from its end
constexpr size_t kStrokeSlack = 2;      // stored characters this many strokes more or fewer are compared

// The caller must ensure that at + 4 lies within bytes. memcpy reads the value without needing
// alignment.
uint32_t ReadU32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value; // little endian, as the machines the program runs on
}

int16_t ReadI16(std::string_view bytes, size_t at)
{
    int16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

float Distance(InkPoint a, InkPoint b)
{
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// The stroke as kShapePoints points spaced evenly along it.
StrokeData::Shape Resampled(const InkStroke &stroke)
{
    StrokeData::Shape shape{};
    float length = 0;
    for (size_t i = 1; i < stroke.size(); ++i) {
        length += Distance(stroke[i - 1], stroke[i]);
    }
    // A stroke of zero length (one point, or all points equal) becomes kShapePoints copies of its
    // first point. The stroke must not be empty, which Normalised and StrokesOfRecord ensure.
    if (length <= 0) {
        shape.fill(stroke.front());
        return shape;
    }
    // The 8 points split the length into 7 equal steps, so a stroke 70 long gets points at 0, 10,
    // …, 70.
    const float step = length / (StrokeData::kShapePoints - 1);
    size_t segment = 1;
    float walked = 0; // to the start of the segment
    for (size_t k = 0; k < StrokeData::kShapePoints; ++k) {
        // The min keeps float rounding from placing the last point beyond the end of the stroke.
        const float at = std::min(step * static_cast<float>(k), length);
        // The loop moves to the next segment while the current one ends before at. It stops at the
        // last segment, so the final point lies on it with t clamped to 1.
        while (segment + 1 < stroke.size() && walked + Distance(stroke[segment - 1], stroke[segment]) < at) {
            walked += Distance(stroke[segment - 1], stroke[segment]);
            ++segment;
        }
        const InkPoint a = stroke[segment - 1], b = stroke[segment];
        const float part = Distance(a, b);
        // A zero-length segment gives its start point, which avoids a division by 0.
        const float t = part > 0 ? std::clamp((at - walked) / part, 0.0f, 1.0f) : 0.0f;
        shape[k] = {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
    }
    return shape;
}

// The strokes resampled and brought into a unit box centred on 0: each axis by its own extent,
// but never stretched beyond 2.5 times the other's (一 stays flat, 丨 thin).
std::vector<StrokeData::Shape> Normalised(const std::vector<InkStroke> &strokes)
{
    std::vector<StrokeData::Shape> shapes;
    // The minima start at the largest float and the maxima at its negative, so the first point
    // sets all four.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const InkStroke &stroke : strokes) {
        if (stroke.empty()) {
            continue;
        }
        // The shapes are resampled first, while the box is taken from the raw points of every
        // non-empty stroke.
        shapes.push_back(Resampled(stroke));
        for (const InkPoint &p : stroke) {
            minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
        }
    }
    if (shapes.empty()) {
        return shapes;
    }
    // largest is at least 1, so a single dot is not divided by zero. For a stroke 100 wide and 4
    // tall, width is 100 and height is max(4, 40) = 40, so it spans -0.5 to 0.5 across and only
    // -0.05 to 0.05 down.
    const float largest = std::max({maxX - minX, maxY - minY, 1.0f});
    const float width = std::max(maxX - minX, largest / 2.5f), height = std::max(maxY - minY, largest / 2.5f);
    const float centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;
    for (StrokeData::Shape &shape : shapes) {
        for (InkPoint &p : shape) {
            // Each axis is centred on the middle of its extent and divided by its possibly widened
            // extent, so the larger axis spans -0.5 to 0.5.
            p = {(p.X - centreX) / width, (p.Y - centreY) / height};
        }
    }
    return shapes;
}

float StrokeCost(const StrokeData::Shape &drawn, const StrokeData::Shape &stored)
{
    // forward pairs the points in order, while backward pairs the drawn start with the stored end.
    float forward = 0, backward = 0;
    for (size_t k = 0; k < StrokeData::kShapePoints; ++k) {
        forward += Distance(drawn[k], stored[k]);
        backward += Distance(drawn[k], stored[StrokeData::kShapePoints - 1 - k]);
    }
    // Adding kReversed per point means that, after the division, a reversed stroke costs its mean
    // distance plus 0.12. With a forward mean of 0.4 and a backward mean of 0.2, the cost is
    // min(0.4, 0.32) = 0.32.
    return std::min(forward, backward + kReversed * StrokeData::kShapePoints) / StrokeData::kShapePoints;
}

// The least cost of matching the drawn strokes with the stored ones in writing order, each
// stroke used once, strokes left over or missing at kMissingStroke each; stops early at limit.
float AlignedCost(const std::vector<StrokeData::Shape> &drawn, const StrokeData::Shape *stored, size_t storedCount,
                  float limit, std::vector<float> &row, std::vector<float> &next)
{
    const size_t n = drawn.size();
    // When the counts match, the straight pairing is accepted if it comes under limit. Otherwise
    // the full alignment below still runs and may find a cheaper match.
    if (n == storedCount) { // the usual case: stroke for stroke, before trying anything else
        float cost = 0;
        // Summing stops once the running total reaches limit.
        for (size_t i = 0; i < n && cost < limit; ++i) {
            cost += StrokeCost(drawn[i], stored[i]);
        }
        if (cost < limit) {
            return cost;
        }
    }
    // row[j] is the cost of matching no drawn stroke with the first j stored strokes, that is, j
    // missing strokes.
    row.assign(storedCount + 1, 0);
    for (size_t j = 0; j <= storedCount; ++j) {
        row[j] = kMissingStroke * static_cast<float>(j);
    }
    for (size_t i = 1; i <= n; ++i) {
        next.assign(storedCount + 1, 0);
        next[0] = kMissingStroke * static_cast<float>(i);
        float best = next[0];
        for (size_t j = 1; j <= storedCount; ++j) {
            // Three moves: pair drawn stroke i with stored stroke j, or leave one of them
            // unmatched at kMissingStroke.
            next[j] = std::min({row[j - 1] + StrokeCost(drawn[i - 1], stored[j - 1]), row[j] + kMissingStroke,
                                next[j - 1] + kMissingStroke});
            best = std::min(best, next[j]);
        }
        // Every cell is at least the least cell of the row above, so once a whole row reaches
        // limit the final cost will too. Returning limit tells the caller to reject this
        // character.
        if (best >= limit) {
            return limit;
        }
        // The two buffers come from the caller and are reused, so after the first character no new
        // allocation is needed.
        row.swap(next);
    }
    return row[storedCount];
}

} // namespace

std::unique_ptr<StrokeData> StrokeData::Load(const std::string &path, Status &status)
{
    if (!FileExists(path)) {
        status = Status::Missing;
        return nullptr;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        status = Status::Damaged;
        return nullptr;
    }
    return Parse(bytes, status);
}

std::unique_ptr<StrokeData> StrokeData::Parse(std::string_view bytes, Status &status)
{
    status = Status::Damaged;
    // The file holds a 12-byte magic, a 4-byte count, then count 8-byte index entries. Files over
    // UINT32_MAX bytes are refused so that every offset fits in a uint32_t.
    if (bytes.size() < 16 || bytes.substr(0, 12) != kMagic || bytes.size() > UINT32_MAX) {
        return nullptr;
    }
    const uint32_t count = ReadU32(bytes, 12);
    // Dividing instead of multiplying keeps the check from overflowing. A 100-byte file allows at
    // most (100 - 16) / 8 = 10 entries.
    if (count > (bytes.size() - 16) / 8) {
        return nullptr;
    }
    std::unique_ptr<StrokeData> data(new StrokeData());
    // The bytes are kept, since StrokesOf decodes records from them later.
    data->m_bytes = bytes;
    data->m_characters.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Character c;
        c.Code = ReadU32(bytes, 16 + 8 * size_t{i});
        c.Record = ReadU32(bytes, 20 + 8 * size_t{i});
        // Codes must strictly increase, which rules out duplicates and keeps the lower_bound in
        // StrokesOf valid.
        if (!data->m_characters.empty() && data->m_characters.back().Code >= c.Code) {
            return nullptr;
        }
        // Each record is decoded once here, both to check it and to store its normalised shapes. A
        // record that fails, or has no strokes, marks the whole file damaged.
        const std::vector<InkStroke> strokes = data->StrokesOfRecord(c.Record);
        if (strokes.empty()) {
            return nullptr;
        }
        // First and Strokes mark this character's slice of m_shapes, which AlignedCost reads
        // directly.
        c.First = static_cast<uint32_t>(data->m_shapes.size());
        c.Strokes = static_cast<uint32_t>(strokes.size());
        for (StrokeData::Shape &shape : Normalised(strokes)) {
            data->m_shapes.push_back(shape);
        }
        data->m_characters.push_back(c);
    }
    status = Status::Loaded;
    return data;
}

std::vector<InkStroke> StrokeData::StrokesOfRecord(uint32_t at) const
{
    const std::string_view bytes = m_bytes;
    std::vector<InkStroke> strokes;
    // Offsets come from the file, so each read below is checked against its size.
    if (at >= bytes.size()) {
        return {};
    }
    // A record is a one-byte stroke count, then for each stroke a one-byte point count and that
    // many int16 x, y pairs. So a record holds at most 255 strokes of 255 points each.
    const size_t count = static_cast<unsigned char>(bytes[at++]);
    for (size_t s = 0; s < count; ++s) {
        if (at >= bytes.size()) {
            return {};
        }
        const size_t points = static_cast<unsigned char>(bytes[at++]);
        // With at most 255 points, at + 4 * points cannot overflow.
        if (points == 0 || at + 4 * points > bytes.size()) {
            return {};
        }
        InkStroke stroke;
        for (size_t p = 0; p < points; ++p, at += 4) {
            stroke.push_back({static_cast<float>(ReadI16(bytes, at)), static_cast<float>(ReadI16(bytes, at + 2))});
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

std::vector<InkStroke> StrokeData::StrokesOf(char32_t character) const
{
    auto it = std::lower_bound(m_characters.begin(), m_characters.end(), character,
                               [](const Character &c, char32_t code) { return c.Code < code; });
    return it != m_characters.end() && it->Code == character ? StrokesOfRecord(it->Record) : std::vector<InkStroke>{};
}

std::vector<HandwritingCandidate> StrokeData::Recognise(const std::vector<InkStroke> &drawnStrokes, size_t count) const
{
    std::vector<InkStroke> kept;
    for (const InkStroke &stroke : drawnStrokes) {
        // Empty strokes are dropped and do not count toward kMaxDrawnStrokes. Strokes after the
        // 64th kept one are ignored.
        if (!stroke.empty() && kept.size() < kMaxDrawnStrokes) {
            kept.push_back(stroke);
        }
    }
    const std::vector<Shape> drawn = Normalised(kept);
    std::vector<HandwritingCandidate> best; // kept sorted, at most count
    // An empty drawing or a count of 0 gives no candidates.
    if (drawn.empty() || count == 0) {
        return best;
    }
    std::vector<float> row, next;
    for (const Character &c : m_characters) {
        // The comparisons are written as additions so that the unsigned values cannot wrap. A
        // 5-stroke drawing is compared with stored characters of 3 to 7 strokes.
        if (c.Strokes + kStrokeSlack < drawn.size() || drawn.size() + kStrokeSlack < c.Strokes) {
            continue;
        }
        // Once best is full, its worst cost is the bound: AlignedCost can stop early, and a
        // character that cannot beat it is skipped.
        const float limit = best.size() == count ? best.back().Cost : std::numeric_limits<float>::max();
        const float cost = AlignedCost(drawn, m_shapes.data() + c.First, c.Strokes, limit, row, next);
        if (cost >= limit) {
            continue;
        }
        const HandwritingCandidate candidate{c.Code, cost};
        // upper_bound places a candidate after those of equal cost, so on ties the earlier, lower
        // code points stay ahead. The pop below keeps the list at no more than count.
        best.insert(std::upper_bound(best.begin(), best.end(), candidate,
                                     [](const auto &a, const auto &b) { return a.Cost < b.Cost; }),
                    candidate);
        if (best.size() > count) {
            best.pop_back();
        }
    }
    return best;
}

namespace {

// The JSON of a drawing: [[[x, y], ...], ...], blanks anywhere.
class InkReader
{
public:
    explicit InkReader(std::string_view text) : m_text(text) {}

    bool Read(std::vector<InkStroke> &strokes, std::string &error)
    {
        if (!Expect('[')) {
            return Fail(error, "the strokes are not a JSON list");
        }
        // An empty outer list reads as no strokes. An empty inner list is kept as an empty stroke,
        // which Recognise later drops.
        if (!Take(']')) {
            do {
                InkStroke stroke;
                if (!Expect('[')) {
                    return Fail(error, "a stroke is not a list of points");
                }
                if (!Take(']')) {
                    do {
                        InkPoint point;
                        if (!Expect('[') || !Number(point.X) || !Expect(',') || !Number(point.Y) || !Expect(']')) {
                            return Fail(error, "a point is not [x, y] with two numbers");
                        }
                        stroke.push_back(point);
                    } while (Take(','));
                    if (!Expect(']')) {
                        return Fail(error, "a stroke is not a list of points");
                    }
                }
                strokes.push_back(std::move(stroke));
            } while (Take(','));
            if (!Expect(']')) {
                return Fail(error, "the strokes are not a JSON list");
            }
        }
        Blanks();
        // Only blanks may follow the closing bracket.
        return m_at == m_text.size() || Fail(error, "text after the list of strokes");
    }

private:
    bool Fail(std::string &error, std::string_view what)
    {
        // The message carries the byte offset where reading stopped.
        error = std::string(what) + " (at byte " + std::to_string(m_at) + ")";
        return false;
    }
    void Blanks()
    {
        // strchr also matches the terminating NUL, so the extra test keeps a NUL byte in the text
        // from counting as a blank.
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]) != nullptr && m_text[m_at] != '\0') {
            ++m_at;
        }
    }
    bool Take(char c)
    {
        Blanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool Expect(char c) { return Take(c); }
    bool Number(float &out)
    {
        Blanks();
        const size_t start = m_at;
        // The longest run of number characters is taken and must parse completely with strtod, so
        // "1-2" and "." fail.
        while (m_at < m_text.size() && std::strchr("+-.eE0123456789", m_text[m_at]) != nullptr &&
               m_text[m_at] != '\0') {
            ++m_at;
        }
        const std::string digits(m_text.substr(start, m_at - start));
        char *end = nullptr;
        const double value = digits.empty() ? 0 : std::strtod(digits.c_str(), &end);
        // Infinities, NaN and magnitudes over 1e6 are refused, so "1e999" fails and the cast to
        // float stays in range.
        if (digits.empty() || end != digits.c_str() + digits.size() || !std::isfinite(value) ||
            std::fabs(value) > 1e6) {
            return false;
        }
        out = static_cast<float>(value);
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

void HeldFirst(std::vector<HandwritingCandidate> &candidates, const std::function<bool(char32_t)> &held)
{
    // stable_partition keeps the cost order within both groups.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [&](const HandwritingCandidate &c) { return held(c.Character); });
}

bool ParseInkJson(std::string_view json, std::vector<InkStroke> &strokes, std::string &error)
{
    strokes.clear();
    if (!InkReader(json).Read(strokes, error)) {
        // Cleared on failure, so strokes never holds part of a drawing.
        strokes.clear();
        return false;
    }
    return true;
}

} // namespace lexivo
