// SPDX-License-Identifier: MIT
#include "testsupport.h"

#include "formats/mdictfile.h"
#include "store/dictionaryreader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <lzo/lzo1x.h>
#include <stdexcept>
#include <unistd.h>
#include <zlib.h>

namespace lexivo::test {

TempFolder::TempFolder()
{
    // mkdtemp fills in the six X characters in place. A failure throws, so Path is only ever set
    // to a folder that was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "lexivo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    Path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

namespace {

// Writes seven bits per byte, lowest first, with the high bit set on every byte but the last. For
// example, 300 becomes 0xAC 0x02.
void PutVarint(std::string &out, uint32_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Each coordinate is stored as its difference from the previous point, zigzag-mapped so small
// negatives stay small: 3 becomes 6, -3 becomes 5, and 0 becomes 0. Then last moves to this point.
void PutPoint(std::string &out, InkPoint &last, InkPoint point)
{
    for (const int delta : {static_cast<int>(point.X - last.X), static_cast<int>(point.Y - last.Y)}) {
        PutVarint(out, delta >= 0 ? static_cast<uint32_t>(delta) * 2 : static_cast<uint32_t>(-delta) * 2 - 1);
    }
    last = point;
}

} // namespace

// The first byte is the stroke count, kept to its low eight bits. Each stroke then gives a varint
// segment count, each segment a kind byte with its delta-coded points, then a varint median count
// and the median points.
std::string OutlineRecord(const std::vector<TestStroke> &strokes)
{
    std::string record(1, static_cast<char>(strokes.size()));
    for (const TestStroke &stroke : strokes) {
        PutVarint(record, static_cast<uint32_t>(stroke.Path.size()));
        InkPoint last;
        for (const auto &[kind, points] : stroke.Path) {
            record += static_cast<char>(kind);
            for (const InkPoint &p : points) {
                PutPoint(record, last, p);
            }
        }
        PutVarint(record, static_cast<uint32_t>(stroke.Median.size()));
        // The median's deltas start again from a default InkPoint rather than from the path's last
        // point.
        last = {};
        for (const InkPoint &p : stroke.Median) {
            PutPoint(record, last, p);
        }
    }
    return record;
}

// Layout: 12 magic bytes, a 4-byte count, then 8 bytes per record (code and absolute offset), then
// the records. With two records the body starts at 16 + 16 = 32. Numbers are written in host byte
// order.
std::string OutlineFile(const std::map<char32_t, std::string> &records)
{
    std::string index("LXOUTLINE1\0\0", 12), body;
    auto put32 = [](std::string &out, uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    put32(index, static_cast<uint32_t>(records.size()));
    const size_t start = 16 + 8 * records.size();
    for (const auto &[code, record] : records) {
        put32(index, code);
        put32(index, static_cast<uint32_t>(start + body.size()));
        body += record;
    }
    return index + body;
}

std::string BuiltProgramFolder()
{
    // The trailing slash lets callers append file names directly.
    return std::string(LEXIVO_PROGRAM_DIR) + "/";
}

std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string &path, std::string_view bytes)
{
    // trunc replaces any earlier contents, so a shorter write leaves no old bytes behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Packs the four fields through EncodeRecord into one kIndexRecordSize-byte index record.
std::string Record(int32_t titleOffset, uint16_t titleLength, int32_t contentOffset, uint16_t contentLength)
{
    unsigned char bytes[kIndexRecordSize];
    EncodeRecord({titleOffset, titleLength, contentOffset, contentLength}, bytes);
    return std::string(reinterpret_cast<const char *>(bytes), kIndexRecordSize);
}

// Each record's offsets are the title and content sizes before the entry is appended. Every string
// is followed by a NUL that its length leaves out. For the headwords "ab" and "c", the title
// offsets are 0 and 3 and the lengths are 2 and 1.
DictFiles WriteDictionary(const TempFolder &folder, const std::vector<std::pair<std::string, std::string>> &entries,
                          std::string_view stem)
{
    DictFiles files{folder.File(std::string(stem) + ".idx"), folder.File(std::string(stem) + ".ttl"),
                    folder.File(std::string(stem) + ".nr")};
    std::string index, title, content;
    for (const auto &[headword, explanation] : entries) {
        index += Record(static_cast<int32_t>(title.size()), static_cast<uint16_t>(headword.size()),
                        static_cast<int32_t>(content.size()), static_cast<uint16_t>(explanation.size()));
        title += headword;
        title += '\0';
        content += explanation;
        content += '\0';
    }
    WriteBytes(files.Index, index);
    WriteBytes(files.Title, title);
    WriteBytes(files.Content, content);
    return files;
}

// Writes a CRLF-separated descriptor that names the three files from WriteDictionary with the same
// stem. SELECTED is 1 when ticked.
void WriteDescriptor(const TempFolder &folder, const std::string &stem, bool ticked)
{
    WriteBytes(folder.File(stem + ".ini"), "[Sumara]\r\nNAME=" + stem + "\r\nINDEXFILE=" + stem +
                                               ".idx\r\nTITLEFILE=" + stem + ".ttl\r\nNRFILE=" + stem +
                                               ".nr\r\nSELECTED=" + (ticked ? "1" : "0") + "\r\n");
}

// Most significant byte first; bytes above the given width are dropped. BigEndian(258, 4) gives 00
// 00 01 02.
std::string BigEndian(uint64_t value, size_t bytes)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        out[bytes - 1 - i] = static_cast<char>(value >> (8 * i));
    }
    return out;
}

// wide selects version 3.0.0, idxoffsetbits=64 and 8-byte offsets. Otherwise offsets take 4 bytes.
StarDictFiles MakeStarDict(const std::vector<std::pair<std::string, std::string>> &entries, const std::string &types,
                           bool wide)
{
    StarDictFiles files;
    files.Ifo = std::string("StarDict's dict ifo file\nversion=") + (wide ? "3.0.0" : "2.4.2") +
                "\nbookname=Test Book\nwordcount=" + std::to_string(entries.size()) + "\n";
    if (!types.empty()) {
        files.Ifo += "sametypesequence=" + types + "\n";
    }
    if (wide) {
        files.Ifo += "idxoffsetbits=64\n";
    }
    for (const auto &[word, data] : entries) {
        // Each idx entry is the word, a NUL, the data's offset (the .dict size before it is
        // appended) and its 4-byte size.
        files.Idx += word + '\0' + BigEndian(files.Dict.size(), wide ? 8 : 4) + BigEndian(data.size(), 4);
        files.Dict += data;
    }
    return files;
}

void WriteStarDict(const std::string &folder, std::string_view stem, const StarDictFiles &files)
{
    // Adds a slash only when the folder lacks one, so both forms give the same paths.
    const std::string base = folder + (folder.ends_with('/') ? "" : "/") + std::string(stem);
    WriteBytes(base + ".ifo", files.Ifo);
    WriteBytes(base + ".idx", files.Idx);
    WriteBytes(base + ".dict", files.Dict);
    // The .syn file is written only when it has content.
    if (!files.Syn.empty()) {
        WriteBytes(base + ".syn", files.Syn);
    }
}

} // namespace lexivo::test

// ---- MDict files ---------------------------------------------------------------------------

namespace lexivo::test {

namespace {

std::string Iconv(std::string_view utf8, const char *to)
{
    iconv_t cd = ::iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv");
    }
    // Four output bytes per input byte plus slack leaves room for the conversions used here. The
    // string is trimmed to what was written afterwards.
    std::string out(utf8.size() * 4 + 8, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    // The descriptor is closed before throwing on input that cannot be converted.
    if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
        ::iconv_close(cd);
        throw std::runtime_error("iconv: not convertible");
    }
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string Adler(std::string_view data, bool bigEndian)
{
    const auto sum = static_cast<uint32_t>(::adler32(
        ::adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    // The checksum is built big-endian and reversed when little-endian is asked for.
    std::string out = BigEndian(sum, 4);
    if (!bigEndian) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

// Block layout: a compression byte, three zero bytes, the big-endian Adler-32 of the plain text,
// then the payload. Type 0 stores it as is, 1 uses LZO1X-1, and any other value uses zlib at level
// 6.
std::string Pack(std::string_view plain, int compression)
{
    std::string head;
    head += static_cast<char>(compression);
    head.append(3, '\0');
    head += Adler(plain, true);
    if (compression == 0) {
        return head + std::string(plain);
    }
    if (compression == 1) {
        // The static runs lzo_init once for the whole process. A failed init makes every LZO call
        // throw.
        static const bool ready = ::lzo_init() == LZO_E_OK;
        std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
        // Sized to the usual LZO1X worst-case growth, so incompressible input still fits.
        std::string out(plain.size() + plain.size() / 16 + 64 + 3, '\0');
        lzo_uint made = out.size();
        if (!ready ||
            ::lzo1x_1_compress(reinterpret_cast<const unsigned char *>(plain.data()), plain.size(),
                               reinterpret_cast<unsigned char *>(out.data()), &made, work.data()) != LZO_E_OK) {
            throw std::runtime_error("lzo");
        }
        out.resize(made);
        return head + out;
    }
    uLongf made = ::compressBound(static_cast<uLong>(plain.size()));
    std::string out(made, '\0');
    ::compress2(reinterpret_cast<Bytef *>(out.data()), &made, reinterpret_cast<const Bytef *>(plain.data()),
                static_cast<uLong>(plain.size()), 6);
    out.resize(made);
    return head + out;
}

} // namespace

std::string MakeMdict(const std::vector<std::pair<std::string, std::string>> &entries, const MdictOptions &options)
{
    // Version 2 files use 8-byte numbers, version 1 files use 4.
    const bool v2 = options.Version.starts_with("2");
    const size_t width = v2 ? 8 : 4;
    const auto number = [width](uint64_t v) { return BigEndian(v, width); };
    std::string encoding = options.Resources ? "UTF-16LE" : options.Encoding;
    if (encoding == "UTF-16") {
        encoding = "UTF-16LE";
    }
    // unit is the width of one text code unit, used for terminators and for key lengths counted in
    // units.
    const size_t unit = encoding == "UTF-16LE" ? 2 : 1;
    const std::string nul(unit, '\0');
    const auto text = [&](std::string_view utf8) {
        return encoding == "UTF-8" ? std::string(utf8) : Iconv(utf8, encoding.c_str());
    };

    std::string xml = std::string(options.Resources ? "<Library_Data" : "<Dictionary") +
                      " GeneratedByEngineVersion=\"" + options.Version + "\" RequiredEngineVersion=\"" +
                      options.Version + "\" Encrypted=\"" + std::to_string(options.Encrypted) + "\" Encoding=\"" +
                      (options.Resources ? "" : options.Encoding) + "\" Format=\"Html\" Title=\"" + options.Title +
                      "\" StyleSheet=\"" + options.StyleSheet + "\"/>\r\n";
    // The header is UTF-16LE XML followed by two NUL bytes. It is framed by its 4-byte big-endian
    // length and a little-endian Adler-32.
    const std::string header = Iconv(xml, "UTF-16LE") + std::string(2, '\0');
    std::string file = BigEndian(header.size(), 4) + header + Adler(header, false);

    // Records laid end to end; each key's offset into them.
    std::vector<std::string> records;
    std::vector<uint64_t> offsets;
    uint64_t at = 0;
    for (const auto &entry : entries) {
        // Resource records are raw bytes, while text records are converted and given a terminator
        // in the encoding.
        std::string record = options.Resources ? entry.second : text(entry.second) + nul;
        offsets.push_back(at);
        at += record.size();
        records.push_back(std::move(record));
    }
    // With sizes a, b and c, the reversed order c, b, a starts at 0, c and c+b, so key 0 points to
    // c+b.
    if (options.RecordsReversed) {
        // Key k's record is records[size - 1 - k] once reversed.
        std::reverse(records.begin(), records.end());
        at = 0;
        std::vector<uint64_t> starts(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            starts[i] = at;
            at += records[i].size();
        }
        for (size_t k = 0; k < records.size(); ++k) {
            offsets[k] = starts[records.size() - 1 - k];
        }
    }

    std::string keyInfo, keyBlocks;
    size_t blocks = 0;
    // Keys go in groups of KeysPerBlock. Each block's plain text is, per key, its record offset,
    // its text and a terminator.
    for (size_t first = 0; first < entries.size(); first += options.KeysPerBlock) {
        const size_t end = std::min(entries.size(), first + options.KeysPerBlock);
        std::string plain;
        for (size_t i = first; i < end; ++i) {
            plain += number(offsets[i]) + text(entries[i].first) + nul;
        }
        const std::string packed = Pack(plain, options.Compression);
        keyBlocks += packed;
        keyInfo += number(end - first);
        // The info for each block keeps its first and last key, with the length in code units: 2
        // bytes plus a terminator in v2, 1 byte in v1.
        for (const size_t i : {first, end - 1}) {
            const std::string key = text(entries[i].first);
            keyInfo += BigEndian(key.size() / unit, v2 ? 2 : 1) + key + (v2 ? nul : std::string());
        }
        keyInfo += number(packed.size()) + number(plain.size());
        ++blocks;
    }
    std::string storedInfo = keyInfo;
    if (v2) {
        // In v2 the key info is stored zlib-packed (type 2), and its unpacked size goes into the
        // key header.
        storedInfo = Pack(keyInfo, 2);
        if (options.Encrypted & 2) {
            unsigned char key[16];
            // The key comes from bytes 4 to 7 of the packed block, its Adler-32. Bytes from 8 on
            // are then scrambled.
            MdictKeyInfoKey(std::string_view(storedInfo).substr(4, 4), key);
            unsigned char previous = 0x36;
            for (size_t i = 8; i < storedInfo.size(); ++i) {
                // Each byte is XORed with the previous output, the low byte of its position and a
                // key byte, then has its nibbles swapped. That output feeds the next byte, which
                // starts from 0x36.
                const auto t = static_cast<unsigned char>(static_cast<unsigned char>(storedInfo[i]) ^ previous ^
                                                          ((i - 8) & 0xFF) ^ key[(i - 8) % 16]);
                previous = static_cast<unsigned char>((t >> 4) | (t << 4));
                storedInfo[i] = static_cast<char>(previous);
            }
        }
    }
    // The key header holds the block count, entry count, (v2) unpacked info size, stored info size
    // and key block size. In v2 it is followed by its own big-endian Adler-32.
    std::string keyHead = number(blocks) + number(entries.size());
    if (v2) {
        keyHead += number(keyInfo.size());
    }
    keyHead += number(storedInfo.size()) + number(keyBlocks.size());
    if (v2) {
        keyHead += Adler(keyHead, true);
    }
    file += keyHead + storedInfo + keyBlocks;

    std::string blockInfo, recordBlocks;
    size_t recordBlockCount = 0;
    for (size_t first = 0; first < records.size();) {
        std::string plain;
        size_t i = first;
        // A block takes records until its plain size reaches RecordBlockBytes, with at least one
        // record per block. With a limit of 10 and records of 6, 6 and 6, the blocks hold 12 and 6
        // bytes.
        while (i < records.size() && (i == first || plain.size() < options.RecordBlockBytes)) {
            plain += records[i++];
        }
        const std::string packed = Pack(plain, options.Compression);
        blockInfo += number(packed.size()) + number(plain.size());
        recordBlocks += packed;
        ++recordBlockCount;
        first = i;
    }
    // The record section opens with the block count, entry count, block-info size and total packed
    // size.
    file += number(recordBlockCount) + number(entries.size()) + number(blockInfo.size()) + number(recordBlocks.size());
    file += blockInfo + recordBlocks;
    return file;
}

const StrokeMedians &SampleMedians()
{
    // Built once on first call. Each character maps to its strokes, and each stroke is a list of
    // points.
    static const StrokeMedians medians = {
        {U'一', {{{121, 507}, {193, 528}, {417, 498}, {827, 466}, {920, 499}}}},
        {U'丨', {{{500, 100}, {500, 900}}}},
        {U'十', {{{100, 450}, {900, 450}}, {{500, 100}, {500, 900}}}},
        {U'水',
         {{{473, 86}, {500, 105}, {521, 130}, {508, 445}, {507, 809}, {485, 858}, {442, 844}, {371, 809}, {358, 802}},
          {{147, 409}, {209, 418}, {354, 388}, {392, 405}, {384, 441}, {353, 513}, {280, 639}, {187, 740}, {113, 790}},
          {{737, 218}, {750, 229}, {766, 263}, {721, 317}, {591, 439}, {590, 448}},
          {{539, 400}, {550, 435}, {618, 513}, {729, 629}, {782, 671}, {820, 693}, {990, 715}}}},
    };
    return medians;
}

std::string StrokeDataBytes(const StrokeMedians &characters)
{
    // Uses the same index layout as OutlineFile: magic, count, then a code and absolute offset per
    // character in host byte order.
    std::string index("LXSTROKES1\0\0", 12), records;
    auto put32 = [](std::string &out, uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    put32(index, static_cast<uint32_t>(characters.size()));
    const size_t start = 16 + 8 * characters.size();
    for (const auto &[code, strokes] : characters) {
        put32(index, code);
        put32(index, static_cast<uint32_t>(start + records.size()));
        // Each record is a stroke count byte, then per stroke a point count byte and 4 bytes per
        // point: X and Y as host-order int16.
        records += static_cast<char>(strokes.size());
        for (const InkStroke &stroke : strokes) {
            records += static_cast<char>(stroke.size());
            for (const InkPoint &p : stroke) {
                const int16_t xy[2] = {static_cast<int16_t>(p.X), static_cast<int16_t>(p.Y)};
                records.append(reinterpret_cast<const char *>(xy), 4);
            }
        }
    }
    return index + records;
}

} // namespace lexivo::test
