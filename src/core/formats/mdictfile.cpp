// SPDX-License-Identifier: MIT
#include "formats/mdictfile.h"

#include "formats/stardictformat.h"
#include "store/encoding.h"
#include "store/messages.h"

#include <algorithm>
#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <tomcrypt.h>
#include <zlib.h>

namespace lexivo {

namespace {

// Cap of 1 MiB (1 << 20 bytes) on the XML header that Load reads whole; a larger stated size is
// taken as no dictionary of this kind at all.
constexpr uint64_t kMaxHeader = 1 << 20;

uint32_t Adler32(std::string_view data)
{
    // adler32 with a null buffer gives the checksum's starting value; the data is then folded into
    // it.
    uLong sum = ::adler32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call; blocks here are far smaller.
    sum = ::adler32(sum, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size()));
    return static_cast<uint32_t>(sum);
}

// Reads the first four bytes most significant first: bytes 00 00 01 02 give 258. The caller must
// pass at least four bytes.
uint32_t BigEndian32(std::string_view bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return v;
}

// Same as BigEndian32 but least significant first: bytes 02 01 00 00 give 258. Used only for the
// block type and the header checksum.
uint32_t LittleEndian32(std::string_view bytes)
{
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;) {
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return v;
}

/// Reads numbers and bytes from memory; a read past the end sets Failed and gives 0.
class Cursor
{
public:
    // Width is the size of one Number: 4 bytes in engine 1 files, 8 in engine 2 files.
    Cursor(std::string_view data, size_t width) : Data(data), Width(width) {}
    uint64_t Number() { return Unsigned(Width); }
    // Big-endian read of any byte count. Pos never passes Data.size(), so the subtraction cannot
    // wrap. Once a read fails, Pos is at the end, so every later read fails too and Failed stays
    // set.
    uint64_t Unsigned(size_t bytes)
    {
        if (Data.size() - Pos < bytes) {
            Failed = true;
            Pos = Data.size();
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i) {
            v = (v << 8) | static_cast<unsigned char>(Data[Pos + i]);
        }
        Pos += bytes;
        return v;
    }
    // Gives a view into Data, not a copy; a short read gives an empty view and sets Failed.
    std::string_view Bytes(uint64_t count)
    {
        if (Data.size() - Pos < count) {
            Failed = true;
            Pos = Data.size();
            return {};
        }
        const std::string_view out = Data.substr(Pos, static_cast<size_t>(count));
        Pos += static_cast<size_t>(count);
        return out;
    }
    // Also true when Data is empty, so a loop on AtEnd runs zero times for an empty block.
    bool AtEnd() const { return Pos >= Data.size(); }

    std::string_view Data;
    size_t Width;
    size_t Pos = 0;
    bool Failed = false;
};

// out is resized to size before reading. The result is true only when ReadAt returns exactly size
// bytes, so a short read at the end of the file counts as failure.
bool ReadExactly(int fd, uint64_t offset, uint64_t size, std::string &out)
{
    out.resize(static_cast<size_t>(size));
    return ReadAt(fd, out.data(), out.size(), static_cast<int64_t>(offset)) == static_cast<int64_t>(size);
}

/// Decodes one block (type, checksum, data) into exactly `size` bytes. Returns the sentence of
/// what is wrong, or an empty view.
std::string_view DecodeBlock(std::string_view block, uint64_t size, std::string &out)
{
    // Every block starts with a 4-byte type and a 4-byte checksum, so anything under 8 bytes is
    // cut short. The size cap is checked before any allocation.
    if (block.size() < 8 || size > kMdictMaxBlock) {
        return block.size() < 8 ? msg::kMdictCut : msg::kMdictTooLarge;
    }
    // The type is little-endian while the checksum is big-endian. Type 0 is stored as is, 1 is
    // LZO1X and 2 is zlib; every other type is rejected.
    const uint32_t type = LittleEndian32(block.substr(0, 4));
    const uint32_t checksum = BigEndian32(block.substr(4, 4));
    const std::string_view data = block.substr(8);
    // zlib makes at most 1032 bytes of one, LZO at most 256: a block stating more is a bomb or a lie.
    if (size > static_cast<uint64_t>(data.size()) * 1032 + 64) {
        return msg::kMdictTooLarge;
    }
    out.assign(static_cast<size_t>(size), '\0');
    if (type == 0) {
        // An uncompressed block must hold exactly the stated size.
        if (data.size() != size) {
            return msg::kMdictSizesDisagree;
        }
        out.assign(data);
    } else if (type == 1) {
        // lzo_init runs once per process, as a function-local static; if it failed, every LZO
        // block is rejected.
        static const bool ready = ::lzo_init() == LZO_E_OK;
        // made enters as the room in out and comes back as the bytes produced. The safe
        // decompressor refuses to write past that room.
        lzo_uint made = out.size();
        if (!ready ||
            ::lzo1x_decompress_safe(reinterpret_cast<const unsigned char *>(data.data()), data.size(),
                                    reinterpret_cast<unsigned char *>(out.data()), &made, nullptr) != LZO_E_OK ||
            made != size) {
            return msg::kMdictCompression;
        }
    } else if (type == 2) {
        // The output is bounded by the stated size: a stream that would make more is damaged.
        z_stream stream{};
        if (::inflateInit(&stream) != Z_OK) {
            return msg::kMdictCompression;
        }
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // A single Z_FINISH call with exactly size bytes of room. Z_STREAM_END together with
        // total_out equal to size proves the stream ends where the header says.
        const int status = ::inflate(&stream, Z_FINISH);
        const uint64_t made = stream.total_out;
        ::inflateEnd(&stream);
        if (status != Z_STREAM_END || made != size) {
            return msg::kMdictCompression;
        }
    } else {
        return msg::kMdictCompression;
    }
    // The checksum covers the decoded bytes, not the stored ones, so it also catches a wrong
    // decompression.
    if (Adler32(out) != checksum) {
        return msg::kMdictChecksum;
    }
    return {};
}

// Only the five named XML entities are decoded. Anything else, such as "&#65;" or a lone '&', is
// copied through unchanged.
std::string DecodeEntities(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool done = false;
        for (const auto &[name, c] : kNamed) {
            if (text.substr(i).starts_with(name)) {
                out += c;
                // Steps past the entity; the loop's own ++i covers its first character.
                i += name.size() - 1;
                done = true;
                break;
            }
        }
        if (!done) {
            out += '&';
        }
    }
    return out;
}

/// The attributes of the header's one element, and its name.
bool ParseHeader(std::string_view xml, std::string &element, std::vector<std::pair<std::string, std::string>> &out)
{
    // Takes the first '<' as the start of the element. Its name is the run of letters, digits and
    // underscores after it, e.g. "Dictionary" in "<Dictionary GeneratedByEngineVersion="2.0" ...".
    const size_t open = xml.find('<');
    if (open == std::string_view::npos) {
        return false;
    }
    size_t i = open + 1;
    while (i < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[i])) || xml[i] == '_')) {
        ++i;
    }
    element = std::string(xml.substr(open + 1, i - open - 1));
    while (i < xml.size()) {
        while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n')) {
            ++i;
        }
        const size_t nameStart = i;
        // An attribute name runs up to '=', a space, '/' or '>'.
        while (i < xml.size() && xml[i] != '=' && xml[i] != ' ' && xml[i] != '/' && xml[i] != '>') {
            ++i;
        }
        // Anything that is not name="value" or name='value' (such as "/>" or a bare word) ends the
        // attribute list without failing.
        if (i >= xml.size() || xml[i] != '=' || i + 1 >= xml.size() || (xml[i + 1] != '"' && xml[i + 1] != '\'')) {
            break;
        }
        const std::string name(xml.substr(nameStart, i - nameStart));
        const char quote = xml[i + 1];
        const size_t end = xml.find(quote, i + 2);
        // An unclosed quote makes the whole header unreadable.
        if (end == std::string_view::npos) {
            return false;
        }
        // Attributes keep file order and case; Attribute later matches names without regard to
        // case.
        out.emplace_back(name, DecodeEntities(xml.substr(i + 2, end - i - 2)));
        i = end + 1;
    }
    // Fails when no element name was found, e.g. for "< x>".
    return !element.empty();
}

// Changes only A to Z, so the byte length and positions stay those of the input; MdictPlainText
// relies on this.
std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Normalises a resource name so it matches whatever way a key spells the same path: "Img/A.png"
// and "\img\a.png" both become "\img\a.png".
std::string ResourceKey(std::string_view name)
{
    std::string key = LowerAscii(name);
    std::replace(key.begin(), key.end(), '/', '\\');
    if (!key.starts_with('\\')) {
        key.insert(key.begin(), '\\');
    }
    return key;
}

} // namespace

void MdictKeyInfoKey(std::string_view checksum, unsigned char key[16])
{
    // The key is the RIPEMD-128 hash (libtomcrypt's rmd128) of eight bytes: the first four bytes
    // of checksum followed by four fixed bytes. The caller passes the scrambled block's checksum
    // field.
    std::string input(checksum.substr(0, 4));
    input.append("\x95\x36\x00\x00", 4);
    hash_state hash;
    rmd128_init(&hash);
    rmd128_process(&hash, reinterpret_cast<const unsigned char *>(input.data()), input.size());
    rmd128_done(&hash, key);
}

void MdictUnscramble(std::string &data, const unsigned char key[16])
{
    // Bytes 0 to 7 (block type and checksum) are left as they are. Each later byte has its nibbles
    // swapped, then is XORed with the previous scrambled byte, the low byte of its distance from
    // offset 8, and the key byte at that distance mod 16.
    unsigned char previous = 0x36;
    for (size_t i = 8; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        auto t = static_cast<unsigned char>((byte >> 4) | (byte << 4));
        t = static_cast<unsigned char>(t ^ previous ^ ((i - 8) & 0xFF) ^ key[(i - 8) % 16]);
        // The chain runs on scrambled bytes, so previous is taken before data[i] is overwritten.
        previous = byte;
        data[i] = static_cast<char>(t);
    }
}

std::string MdictPlainText(std::string_view html)
{
    // Whatever lies inside <style>, <script> and <head> is no text of the entry.
    std::string kept;
    kept.reserve(html.size());
    // Searching a lowercased copy finds "<STYLE" as well; the indexes are valid in html because
    // LowerAscii keeps every position.
    const std::string lower = LowerAscii(html);
    size_t i = 0;
    while (i < html.size()) {
        size_t next = std::string::npos;
        std::string_view closing;
        // Of the three openings, the earliest one found after i wins; closing remembers which end
        // tag to look for.
        for (const auto &[open, close] : {std::pair<std::string_view, std::string_view>{"<style", "</style>"},
                                          {"<script", "</script>"},
                                          {"<head", "</head>"}}) {
            size_t at = lower.find(open, i);
            // A match followed by a letter or digit is another tag, so the search moves on from
            // one byte later.
            while (at != std::string::npos && at + open.size() < lower.size() &&
                   std::isalnum(static_cast<unsigned char>(lower[at + open.size()]))) {
                at = lower.find(open, at + 1); // <header>, <scripture>: other tags
            }
            if (at < next) {
                next = at;
                closing = close;
            }
        }
        if (next == std::string::npos) {
            kept.append(html.substr(i));
            break;
        }
        kept.append(html.substr(i, next - i));
        const size_t end = lower.find(closing, next);
        // An unclosed section drops everything to the end of the text.
        i = end == std::string::npos ? html.size() : end + closing.size();
    }
    return PlainFromMarkup(kept);
}

MdictFile::~MdictFile() = default;

// An empty recordOffsets makes Load read every key block and take the record offsets from there.
// Offsets that are given skip the key blocks; they must number the file's entries and be sorted.
// Any failure gives nullptr, with problem naming the path and the reason.
std::unique_ptr<MdictFile> MdictFile::Open(const std::string &path, std::string &problem,
                                           std::span<const uint64_t> recordOffsets)
{
    std::unique_ptr<MdictFile> file(new MdictFile());
    file->m_path = path;
    const bool readKeys = recordOffsets.empty();
    file->m_recordOffsets = recordOffsets;
    std::string why;
    if (!file->Load(why, readKeys)) {
        problem = msg::MdictNotRead(path, why);
        return nullptr;
    }
    return file;
}

std::string MdictFile::Attribute(std::string_view name) const
{
    // The first attribute whose name matches without regard to ASCII case wins. An absent
    // attribute gives an empty string, which the callers treat as the default.
    for (const auto &[key, value] : m_attributes) {
        if (LowerAscii(key) == LowerAscii(name)) {
            return value;
        }
    }
    return {};
}

std::string_view MdictFile::Key(size_t i) const
{
    // Keys are stored end to end in m_keys; m_keyOffsets holds where each one starts. The last key
    // ends at the end of m_keys. An index out of range gives an empty view; this includes every
    // index when the keys were not read.
    if (i >= m_keyOffsets.size()) {
        return {};
    }
    const size_t end = i + 1 < m_keyOffsets.size() ? m_keyOffsets[i + 1] : m_keys.size();
    return std::string_view(m_keys).substr(m_keyOffsets[i], end - m_keyOffsets[i]);
}

bool MdictFile::Load(std::string &problem, bool readKeys)
{
    m_file = OpenFile(m_path, O_RDONLY);
    if (!m_file || !IsRegularFile(m_file.Get(), &m_size)) {
        problem = msg::kMdictNotMdict;
        return false;
    }
    // m_seen keeps the identity of the file opened here.
    m_seen = IdentityOf(m_file.Get());
    const int fd = m_file.Get();
    const auto fileSize = static_cast<uint64_t>(m_size);
    const auto fail = [&problem](std::string_view why) {
        problem = std::string(why);
        return false;
    };

    // The header.
    std::string bytes;
    if (!ReadExactly(fd, 0, 4, bytes)) {
        return fail(msg::kMdictNotMdict);
    }
    // The file opens with the header's byte length (big-endian), then the UTF-16LE XML, then its
    // little-endian Adler-32. So the length must be even, and 8 + length must fit within the file.
    const uint64_t headerSize = BigEndian32(bytes);
    if (headerSize == 0 || headerSize > kMaxHeader || headerSize % 2 != 0 || 8 + headerSize > fileSize) {
        return fail(msg::kMdictNotMdict);
    }
    std::string header;
    // Reads the XML and its 4-byte checksum in one call.
    if (!ReadExactly(fd, 4, headerSize + 4, header)) {
        return fail(msg::kMdictCut);
    }
    const std::string_view headerText = std::string_view(header).substr(0, static_cast<size_t>(headerSize));
    std::string element;
    if (!ParseHeader(ToUtf8From(headerText, "UTF-16LE"), element, m_attributes) ||
        (element != "Library_Data" && element != "Dictionary")) {
        return fail(msg::kMdictNotMdict);
    }
    // The checksum covers the raw UTF-16 bytes, not the converted text.
    if (LittleEndian32(std::string_view(header).substr(static_cast<size_t>(headerSize))) != Adler32(headerText)) {
        return fail(msg::kMdictChecksum);
    }
    // A Library_Data element marks a resource file, whose keys are always read as UTF-16LE (see
    // below).
    m_resources = element == "Library_Data";
    const std::string version = Attribute("GeneratedByEngineVersion");
    // "2.0" gives engine 2 files with 8-byte numbers; "1.2" gives 4-byte numbers. A missing or
    // unparsable version gives 0, which is rejected like 3.0 or more.
    const double engine = version.empty() ? 0.0 : std::atof(version.c_str());
    if (engine < 1.0 || engine >= 3.0) {
        return fail(msg::kMdictVersion);
    }
    const bool v2 = engine >= 2.0;
    const size_t width = v2 ? 8 : 4;
    const std::string encrypted = LowerAscii(Attribute("Encrypted"));
    int encryption = 0;
    if (encrypted == "yes") {
        encryption = 1;
    } else if (!encrypted.empty() && encrypted != "no") {
        // Only one or two digits are accepted, so stoi cannot overflow. "yes" counts as 1.
        if (!std::all_of(encrypted.begin(), encrypted.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            encrypted.size() > 2) {
            return fail(msg::kMdictEncryption);
        }
        encryption = std::stoi(encrypted);
    }
    // Bit 1 set (e.g. 1 or 3) is refused with its own message. Of the rest, only 0 and 2
    // (scrambled key info) can be read; 4, for example, is refused.
    if ((encryption & 1) != 0) {
        return fail(msg::kMdictRegistration);
    }
    if (encryption != 0 && encryption != 2) {
        return fail(msg::kMdictEncryption);
    }
    const std::string encoding = LowerAscii(Attribute("Encoding"));
    if (m_resources || encoding == "utf-16" || encoding == "utf-16le") {
        m_encoding = "UTF-16LE";
    } else if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
        m_encoding = "UTF-8";
    } else if (encoding == "gbk" || encoding == "gb2312" || encoding == "gb18030") {
        m_encoding = "GB18030";
    } else if (encoding == "big5" || encoding == "big-5") {
        m_encoding = "BIG5";
    } else {
        return fail(msg::kMdictEncoding);
    }
    // Bytes per character, used to find NUL terminators and to size the first and last keys.
    const size_t unit = m_encoding == "UTF-16LE" ? 2 : 1;

    // The key section's numbers.
    uint64_t pos = 4 + headerSize + 4;
    // Engine 2: five 8-byte numbers and a big-endian Adler-32 of those 40 bytes, 44 in all. Engine
    // 1: four 4-byte numbers with no decompressed info size and no checksum.
    const size_t headWidth = v2 ? 5 * 8 + 4 : 4 * 4;
    if (!ReadExactly(fd, pos, headWidth, bytes)) {
        return fail(msg::kMdictCut);
    }
    Cursor head(bytes, width);
    const uint64_t keyBlocks = head.Number();
    const uint64_t entries = head.Number();
    const uint64_t infoDecompressed = v2 ? head.Number() : 0;
    const uint64_t infoSize = head.Number();
    const uint64_t keyBlocksSize = head.Number();
    if (v2 && BigEndian32(std::string_view(bytes).substr(40, 4)) != Adler32(std::string_view(bytes).substr(0, 40))) {
        return fail(msg::kMdictChecksum);
    }
    pos += headWidth;
    // Limits are checked before anything is allocated from these numbers; there cannot be more key
    // blocks than entries.
    if (entries > kMdictMaxEntries || keyBlocks > entries || infoDecompressed > kMdictMaxBlock ||
        infoSize > kMdictMaxBlock) {
        return fail(msg::kMdictTooLarge);
    }
    // Comparing against what is left instead of adding keeps huge stated sizes from wrapping
    // round. pos cannot exceed the file size here, because the reads before it succeeded.
    if (infoSize > fileSize - pos || keyBlocksSize > fileSize - pos - infoSize) {
        return fail(msg::kMdictCut);
    }

    // The key info.
    std::string info;
    if (!ReadExactly(fd, pos, infoSize, bytes)) {
        return fail(msg::kMdictCut);
    }
    pos += infoSize;
    if (v2) {
        // Scrambled key info must be unscrambled before DecodeBlock, which reads the type and data
        // of the plain block. The key comes from the scrambled block's checksum bytes 4 to 7.
        if (encryption == 2 && bytes.size() >= 8) {
            unsigned char key[16];
            MdictKeyInfoKey(std::string_view(bytes).substr(4, 4), key);
            MdictUnscramble(bytes, key);
        }
        if (const std::string_view why = DecodeBlock(bytes, infoDecompressed, info); !why.empty()) {
            return fail(why);
        }
    } else {
        // Engine 1 key info is neither compressed nor checksummed.
        info = std::move(bytes);
    }
    struct KeyBlock
    {
        uint64_t Entries, Stored, Size;
    };
    std::vector<KeyBlock> blocks;
    Cursor infoCursor(info, width);
    uint64_t storedSum = 0;
    uint64_t entrySum = 0;
    // Each entry holds the entry count, the first and last keys, and the stored and decoded sizes
    // of one key block. A failed cursor ends the loop and is caught at the check after it.
    for (uint64_t b = 0; b < keyBlocks && !infoCursor.Failed; ++b) {
        KeyBlock block{};
        block.Entries = infoCursor.Number();
        for (int k = 0; k < 2; ++k) { // the first and the last key: not needed here
            const uint64_t length = infoCursor.Unsigned(v2 ? 2 : 1);
            // A length-prefixed key: engine 2 has a 2-byte length and a terminator, engine 1 a
            // 1-byte length without one. E.g. engine 2, UTF-16, length 3: (3 + 1) * 2 = 8 bytes
            // skipped.
            infoCursor.Bytes((length + (v2 ? 1 : 0)) * unit);
        }
        block.Stored = infoCursor.Number();
        block.Size = infoCursor.Number();
        storedSum += block.Stored;
        entrySum += block.Entries;
        // storedSum is checked within the loop, so the vector can never describe more bytes than
        // the key section holds.
        if (block.Size > kMdictMaxBlock || block.Stored > kMdictMaxBlock || storedSum > keyBlocksSize) {
            return fail(msg::kMdictSizesDisagree);
        }
        blocks.push_back(block);
    }
    // The blocks must add up to exactly the stated section size and entry count.
    if (infoCursor.Failed || storedSum != keyBlocksSize || entrySum != entries) {
        return fail(msg::kMdictSizesDisagree);
    }

    // The keys, unless their record offsets were given: then only those are checked, below.
    if (!readKeys) {
        if (m_recordOffsets.size() != entries || !std::is_sorted(m_recordOffsets.begin(), m_recordOffsets.end())) {
            return fail(msg::kMdictSizesDisagree);
        }
        // With no blocks left, the key loop below is skipped, and pos jumps over the key section
        // to the records.
        blocks.clear();
        pos += keyBlocksSize;
    }
    // A lying count costs no memory: room grows with the keys actually read.
    if (readKeys) {
        // keyBlocksSize was checked against the file size, so the reservation is bounded by the
        // file whatever entries states.
        m_keyOffsets.reserve(static_cast<size_t>(std::min<uint64_t>(entries, keyBlocksSize)));
        m_ownRecordOffsets.reserve(m_keyOffsets.capacity());
    }
    std::string plain;
    std::string joined; // the block's keys in the file's encoding, NUL-separated, converted at once
    for (const KeyBlock &block : blocks) {
        if (!ReadExactly(fd, pos, block.Stored, bytes)) {
            return fail(msg::kMdictCut);
        }
        pos += block.Stored;
        if (const std::string_view why = DecodeBlock(bytes, block.Size, plain); !why.empty()) {
            return fail(why);
        }
        Cursor keys(plain, width);
        joined.clear();
        uint64_t count = 0;
        // Each entry is a record offset of Width bytes followed by the key, ended by a NUL unit:
        // one zero byte, or two zero bytes at an even step for UTF-16.
        while (!keys.AtEnd()) {
            const uint64_t offset = keys.Number();
            size_t end = keys.Pos;
            while (end + unit <= plain.size() && (plain[end] != '\0' || (unit == 2 && plain[end + 1] != '\0'))) {
                end += unit;
            }
            // A key with no terminator before the block ends, or an offset cut short, fails the
            // whole file.
            if (keys.Failed || end + unit > plain.size()) {
                return fail(msg::kMdictSizesDisagree);
            }
            // Record offsets must never decrease across all key blocks. Equal offsets are allowed,
            // since keys may share a record.
            if (!m_ownRecordOffsets.empty() && offset < m_ownRecordOffsets.back()) {
                return fail(msg::kMdictOutOfOrder);
            }
            m_ownRecordOffsets.push_back(offset);
            joined.append(plain, keys.Pos, end - keys.Pos + unit); // with its NUL
            keys.Pos = end + unit;
            ++count;
        }
        if (count != block.Entries) {
            return fail(msg::kMdictSizesDisagree);
        }
        // One conversion per block. A NUL unit becomes a single NUL byte in UTF-8, so splitting
        // the result at NULs gives the keys back in order.
        const std::string utf8 = m_encoding == "UTF-8" ? joined : ToUtf8From(joined, m_encoding.c_str());
        size_t start = 0;
        for (uint64_t k = 0; k < count; ++k) {
            const size_t nul = utf8.find('\0', start);
            if (nul == std::string::npos) {
                return fail(msg::kMdictEncoding);
            }
            // Caps the total key text at kMdictMaxKeyBytes, so m_keys and the 32-bit offsets into
            // it stay bounded.
            if (m_keys.size() + (nul - start) > kMdictMaxKeyBytes) {
                return fail(msg::kMdictTooLarge);
            }
            m_keyOffsets.push_back(static_cast<uint32_t>(m_keys.size()));
            m_keys.append(utf8, start, nul - start);
            start = nul + 1;
        }
    }

    if (readKeys) {
        // Offsets read from the keys now serve as the record offsets, the same as offsets given to
        // Open.
        m_recordOffsets = m_ownRecordOffsets;
    }

    // The record section.
    if (!ReadExactly(fd, pos, 4 * width, bytes)) {
        return fail(msg::kMdictCut);
    }
    pos += 4 * width;
    // Four numbers: record block count, entry count, size of the block table, and total stored
    // size of the record blocks.
    Cursor recordHead(bytes, width);
    const uint64_t recordBlocks = recordHead.Number();
    const uint64_t recordEntries = recordHead.Number();
    const uint64_t blockInfoSize = recordHead.Number();
    const uint64_t recordBlocksSize = recordHead.Number();
    // The entry count must match the key section's. Bounding recordBlocks by the file size keeps
    // recordBlocks * 2 * width from wrapping. E.g. 3 blocks with 8-byte numbers need a 48-byte
    // table.
    if (recordEntries != entries || recordBlocks > fileSize || blockInfoSize != recordBlocks * 2 * width) {
        return fail(msg::kMdictSizesDisagree);
    }
    if (blockInfoSize > fileSize - pos || recordBlocksSize > fileSize - pos - blockInfoSize) {
        return fail(msg::kMdictCut);
    }
    if (!ReadExactly(fd, pos, blockInfoSize, bytes)) {
        return fail(msg::kMdictCut);
    }
    pos += blockInfoSize;
    Cursor blockInfo(bytes, width);
    const uint64_t recordsAt = pos;
    uint64_t start = 0;
    // Each block records where its stored bytes lie in the file and where its decoded bytes start
    // in all records laid end to end. E.g. decoded sizes 100 and 50 give Starts 0 and 100, and
    // m_recordsSize 150.
    for (uint64_t b = 0; b < recordBlocks; ++b) {
        RecordBlock block;
        block.FileOffset = pos;
        block.Stored = blockInfo.Number();
        block.Size = blockInfo.Number();
        block.Start = start;
        if (block.Size > kMdictMaxBlock || block.Stored > recordBlocksSize - (pos - recordsAt)) {
            return fail(block.Size > kMdictMaxBlock ? msg::kMdictTooLarge : msg::kMdictSizesDisagree);
        }
        pos += block.Stored;
        start += block.Size;
        m_blocks.push_back(block);
    }
    // The stored sizes must fill the record section exactly.
    if (pos - recordsAt != recordBlocksSize) {
        return fail(msg::kMdictSizesDisagree);
    }
    m_recordsSize = start;
    // The last record offset may not lie past the decoded records; being sorted, every earlier one
    // is within range too.
    if (!m_recordOffsets.empty() && m_recordOffsets.back() > m_recordsSize) {
        return fail(msg::kMdictSizesDisagree);
    }
    if (m_recordOffsets.empty()) {
        return fail(msg::kMdictNoEntries);
    }
    return true;
}

const std::string *MdictFile::Block(size_t b, std::string &problem) const
{
    // The cache keeps the most recently used decoded record blocks first. A hit is moved to the
    // front by splice, which keeps the string where it is. The pointer returned stays valid until
    // a later call evicts that block.
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first == b) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return &m_cache.front().second;
        }
    }
    const RecordBlock &block = m_blocks[b];
    std::string stored;
    std::string plain;
    if (!ReadExactly(m_file.Get(), block.FileOffset, block.Stored, stored)) {
        problem = msg::MdictNotRead(m_path, msg::kMdictCut);
        return nullptr;
    }
    if (const std::string_view why = DecodeBlock(stored, block.Size, plain); !why.empty()) {
        problem = msg::MdictNotRead(m_path, why);
        return nullptr;
    }
    // At most kMdictCachedBlocks decoded blocks are kept; the least recently used one goes first.
    if (m_cache.size() >= kMdictCachedBlocks) {
        m_cache.pop_back();
    }
    m_cache.emplace_front(b, std::move(plain));
    return &m_cache.front().second;
}

bool MdictFile::ReadRecord(size_t i, std::string &out, std::string &problem) const
{
    out.clear();
    if (i >= m_recordOffsets.size()) {
        return false;
    }
    const uint64_t begin = m_recordOffsets[i];
    // The record ends at the next larger offset, or at the end of all records for the last one.
    uint64_t end = m_recordsSize;
    // The next key with a larger offset ends it (keys may share a record).
    for (size_t next = i + 1; next < m_recordOffsets.size(); ++next) {
        if (m_recordOffsets[next] > begin) {
            end = m_recordOffsets[next];
            break;
        }
    }
    // Bounds the size of out before any block is read.
    if (end - begin > kMdictMaxBlock) {
        problem = msg::MdictNotRead(m_path, msg::kMdictTooLarge);
        return false;
    }
    // upper_bound finds the first block starting after begin; the one before it holds begin. E.g.
    // Starts 0 and 100 and begin 40 give block 0.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), begin,
                               [](uint64_t offset, const RecordBlock &block) { return offset < block.Start; });
    size_t b = static_cast<size_t>(it - m_blocks.begin());
    b = b > 0 ? b - 1 : 0;
    // A record may span blocks. Begin 40 and end 120 over Starts 0 and 100 take 60 bytes from
    // block 0, then 20 from block 1.
    for (uint64_t at = begin; at < end; ++b) {
        if (b >= m_blocks.size()) {
            problem = msg::MdictNotRead(m_path, msg::kMdictSizesDisagree);
            return false;
        }
        // Block may evict older cache entries, but data is used before the next call, so it stays
        // valid.
        const std::string *data = Block(b, problem);
        if (data == nullptr) {
            return false;
        }
        const RecordBlock &block = m_blocks[b];
        const uint64_t from = at - block.Start;
        const uint64_t take = std::min(end, block.Start + block.Size) - at;
        out.append(*data, static_cast<size_t>(from), static_cast<size_t>(take));
        at += take;
    }
    return true;
}

std::optional<std::string> MdictFile::Text(size_t i, std::string &problem) const
{
    std::string bytes;
    if (!ReadRecord(i, bytes, problem)) {
        return std::nullopt;
    }
    // Converted from the file's encoding to UTF-8. Trailing NULs are then dropped, which also
    // drops the terminator that records often carry.
    std::string text = m_encoding == "UTF-8" ? std::move(bytes) : ToUtf8From(bytes, m_encoding.c_str());
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

std::optional<size_t> MdictFile::FindResource(std::string_view name) const
{
    // The lookup table is built on first use from every key. When two keys normalise alike,
    // emplace keeps the first. With no keys read, the table stays empty and every search fails.
    if (m_resourceKeys.empty()) {
        for (size_t i = 0; i < KeyCount(); ++i) {
            m_resourceKeys.emplace(ResourceKey(Key(i)), i);
        }
    }
    const auto it = m_resourceKeys.find(ResourceKey(name));
    if (it == m_resourceKeys.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace lexivo
