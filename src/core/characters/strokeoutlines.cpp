// SPDX-License-Identifier: MIT
#include "characters/strokeoutlines.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace lexivo {

namespace {

// The magic fills the first 12 header bytes, NULs included; the 32-bit entry count follows at byte
// 12, which makes up kHeaderSize.
constexpr std::string_view kMagic("LXOUTLINE1\0\0", 12);
constexpr size_t kHeaderSize = 16;
// A record longer than this is read only up to it, and ParseOutlineRecord then rejects the
// shortened record.
constexpr size_t kLongestRecord = size_t{1} << 20; // the largest character takes some 5 KB
// With the box of 1024, a point may lie from -512 to 1536 on each axis; one further out makes
// Point fail.
constexpr int kMargin = 512;                       // points may stray this far beyond the box

// Copies four bytes at `at` with no alignment demand; the caller must keep at + 4 within the
// bytes.
uint32_t ReadU32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value; // little endian, as the machines the program runs on
}

/// Reads a record from its start; every read checks the end.
class RecordReader
{
public:
    explicit RecordReader(std::string_view bytes) : m_bytes(bytes) {}

    // Returns false without moving once the record is used up, so a record cut short fails at its
    // first read past the end.
    bool Byte(uint8_t &value)
    {
        if (m_at >= m_bytes.size()) {
            return false;
        }
        value = static_cast<uint8_t>(m_bytes[m_at++]);
        return true;
    }

    // Seven bits per byte, low group first, with the high bit meaning another byte follows: bytes
    // 0x96 0x01 give 0x16 | 1 << 7 = 150. At most five bytes are read, and a fifth byte that still
    // has its high bit set fails.
    bool Varint(uint32_t &value)
    {
        value = 0;
        for (int shift = 0; shift < 32; shift += 7) {
            uint8_t byte = 0;
            if (!Byte(byte)) {
                return false;
            }
            value |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if (byte < 0x80) {
                return true;
            }
        }
        return false;
    }

    /// The next point, x and y as zigzag varint deltas from last.
    bool Point(InkPoint &last)
    {
        uint32_t dx = 0, dy = 0;
        if (!Varint(dx) || !Varint(dy)) {
            return false;
        }
        // Zigzag maps even codes to 0, 1, 2 and so on, and odd codes to -1, -2 and so on: 4 gives
        // 2, and 5 gives -3.
        const auto unzigzag = [](uint32_t v) { return (v & 1) ? -static_cast<int64_t>(v >> 1) - 1 : int64_t{v >> 1}; };
        // The sum is taken in 64 bits so that a large delta cannot wrap before the range check.
        const int64_t x = static_cast<int64_t>(last.X) + unzigzag(dx), y = static_cast<int64_t>(last.Y) + unzigzag(dy);
        if (x < -kMargin || y < -kMargin || x > kOutlineBox + kMargin || y > kOutlineBox + kMargin) {
            return false;
        }
        last = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }

    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

// The number of points each command kind reads; Close reads none.
size_t PointsOf(OutlineCommand::Kind kind)
{
    switch (kind) {
    case OutlineCommand::Kind::Move:
    case OutlineCommand::Kind::Line:
        return 1;
    case OutlineCommand::Kind::Quad:
        return 2;
    case OutlineCommand::Kind::Cubic:
        return 3;
    case OutlineCommand::Kind::Close:
        break;
    }
    return 0;
}

} // namespace

std::vector<StrokeOutline> ParseOutlineRecord(std::string_view record)
{
    RecordReader reader(record);
    uint8_t strokeCount = 0;
    // A record starts with its stroke count in one byte, so it holds 1 to 255 strokes; a count of
    // zero is treated as damage.
    if (!reader.Byte(strokeCount) || strokeCount == 0) {
        return {};
    }
    std::vector<StrokeOutline> strokes(strokeCount);
    for (StrokeOutline &stroke : strokes) {
        uint32_t commands = 0;
        // Each command takes at least one byte, so a count above the record's size can never be
        // met; rejecting it also keeps the resize below from allocating for such a count.
        if (!reader.Varint(commands) || commands == 0 || commands > record.size()) {
            return {};
        }
        stroke.Path.resize(commands);
        // The path's points are deltas chained through all of its commands, each one taken from
        // the point before.
        InkPoint last;
        for (OutlineCommand &command : stroke.Path) {
            uint8_t kind = 0;
            // Kind bytes run from 0 (Move) to 4 (Close); anything higher fails the record.
            if (!reader.Byte(kind) || kind > static_cast<uint8_t>(OutlineCommand::Kind::Close)) {
                return {};
            }
            command.Type = static_cast<OutlineCommand::Kind>(kind);
            for (size_t p = 0; p < PointsOf(command.Type); ++p) {
                if (!reader.Point(last)) {
                    return {};
                }
                command.Points[p] = last;
            }
        }
        // Path holds at least one command here, and an outline must begin with Move.
        if (stroke.Path.front().Type != OutlineCommand::Kind::Move) {
            return {};
        }
        uint32_t points = 0;
        // This is the same bound as for the commands, since each median point takes at least two
        // bytes.
        if (!reader.Varint(points) || points == 0 || points > record.size()) {
            return {};
        }
        stroke.Median.resize(points);
        // The median's deltas restart from the origin, not from the path's last point.
        last = {};
        for (InkPoint &point : stroke.Median) {
            if (!reader.Point(last)) {
                return {};
            }
            point = last;
        }
    }
    // Bytes left over after the last stroke count as damage, and so does a record shortened by
    // RecordAt's cap.
    return reader.AtEnd() ? strokes : std::vector<StrokeOutline>{};
}

// Reads only the header and the index here; RecordAt reads each record later through m_file.
std::unique_ptr<OutlineData> OutlineData::Open(const std::string &path, Status &status)
{
    std::unique_ptr<OutlineData> data(new OutlineData());
    data->m_file = OpenFile(path, O_RDONLY);
    int64_t size = 0;
    if (!data->m_file) {
        status = FileExists(path) ? Status::Damaged : Status::Missing;
        return nullptr;
    }
    // Past this point the file exists, so every failure reports Damaged; Loaded is set only when
    // the index has been read.
    status = Status::Damaged;
    if (!IsRegularFile(data->m_file.Get(), &size) || size < static_cast<int64_t>(kHeaderSize)) {
        return nullptr;
    }
    std::string header(kHeaderSize, '\0');
    if (ReadAt(data->m_file.Get(), header.data(), header.size(), 0) != static_cast<int64_t>(header.size()) ||
        header.substr(0, kMagic.size()) != kMagic) {
        return nullptr;
    }
    const uint64_t count = ReadU32(header, 12);
    // Each index entry takes 8 bytes, a code point and an offset, so the count cannot exceed what
    // fits after the header; this bounds the allocation below.
    if (count > (static_cast<uint64_t>(size) - kHeaderSize) / 8) {
        return nullptr;
    }
    // The header is read again together with the index, so ReadIndex finds the count at byte 12,
    // just as it does for bytes parsed from memory.
    std::string index(kHeaderSize + 8 * count, '\0');
    if (ReadAt(data->m_file.Get(), index.data(), index.size(), 0) != static_cast<int64_t>(index.size()) ||
        !data->ReadIndex(index, static_cast<uint64_t>(size))) {
        return nullptr;
    }
    status = Status::Loaded;
    return data;
}

std::unique_ptr<OutlineData> OutlineData::Parse(std::string_view bytes, Status &status)
{
    status = Status::Damaged;
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) {
        return nullptr;
    }
    std::unique_ptr<OutlineData> data(new OutlineData());
    // m_bytes keeps its own copy, which RecordAt slices later; ReadIndex reads the caller's view
    // during this call.
    data->m_bytes = bytes;
    if (!data->ReadIndex(bytes, bytes.size())) {
        return nullptr;
    }
    status = Status::Loaded;
    return data;
}

bool OutlineData::ReadIndex(std::string_view bytes, uint64_t fileSize)
{
    // Record offsets are stored in 32 bits, so a larger file is refused.
    if (fileSize > UINT32_MAX) {
        return false;
    }
    const uint64_t count = ReadU32(bytes, 12);
    if (count > (bytes.size() - kHeaderSize) / 8) {
        return false;
    }
    // Records begin right after the index, so an offset that points into the header or the index
    // fails.
    const uint64_t firstRecord = kHeaderSize + 8 * count;
    m_size = fileSize;
    m_index.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char32_t code = ReadU32(bytes, kHeaderSize + 8 * i);
        // Offsets must also rise strictly and stay inside the file, which gives every record a
        // positive length in RecordAt.
        const uint32_t offset = ReadU32(bytes, kHeaderSize + 8 * i + 4);
        // Code points ascend, and so do the records, each within the file.
        if ((!m_index.empty() && (m_index.back().first >= code || m_index.back().second >= offset)) ||
            offset < firstRecord || offset >= fileSize) {
            // On failure m_index is left empty rather than half built.
            m_index.clear();
            return false;
        }
        m_index.emplace_back(code, offset);
    }
    return true;
}

bool OutlineData::Holds(char32_t character) const
{
    // The comparator looks only at code points, so the probe's offset of 0 plays no part.
    return std::binary_search(m_index.begin(), m_index.end(), std::make_pair(character, uint32_t{0}),
                              [](const auto &a, const auto &b) { return a.first < b.first; });
}

std::string OutlineData::RecordAt(size_t i) const
{
    const uint64_t start = m_index[i].second;
    // A record ends where the next one begins; the last record runs to the end of the file.
    const uint64_t end = i + 1 < m_index.size() ? m_index[i + 1].second : m_size;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(end - start, kLongestRecord));
    // Without a file, the record is sliced from the bytes held in memory.
    if (!m_file) {
        return m_bytes.substr(static_cast<size_t>(start), length);
    }
    std::string record(length, '\0');
    const int64_t read = ReadAt(m_file.Get(), record.data(), length, static_cast<int64_t>(start));
    // A short read shrinks the record and a failed read empties it; ParseOutlineRecord rejects
    // both.
    record.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return record;
}

std::vector<StrokeOutline> OutlineData::StrokesOf(char32_t character) const
{
    const auto it = std::lower_bound(m_index.begin(), m_index.end(), character,
                                     [](const auto &entry, char32_t code) { return entry.first < code; });
    // lower_bound gives the first entry not below the character, so only an exact code point match
    // has a record.
    if (it == m_index.end() || it->first != character) {
        return {};
    }
    return ParseOutlineRecord(RecordAt(static_cast<size_t>(it - m_index.begin())));
}

} // namespace lexivo
