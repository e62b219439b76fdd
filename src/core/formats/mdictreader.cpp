// SPDX-License-Identifier: MIT
#include "formats/mdictreader.h"

#include "store/encoding.h"
#include "store/gbtext.h"
#include "store/headwordscan.h"
#include "store/messages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <xxhash.h>

namespace lexivo {

namespace {

// Only the text's letters A to Z are lowered, so end must already be lower case.
bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size()) {
        return false;
    }
    for (size_t i = 0; i < end.size(); ++i) {
        const char c = text[text.size() - end.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != end[i]) {
            return false;
        }
    }
    return true;
}

// A record that begins with this redirects to the key written after it (see Html).
constexpr std::string_view kLink = "@@@LINK=";

// A snapshot, every part starting at a multiple of 8 bytes (it is read to such a place, and its
// numbers are used where they lie, in the machine's order: it never leaves the machine): the
// magic; the count of keys and the bytes of the headwords (8 bytes each); the headwords as stored
// and the same upper-cased, each padded with NULs to a multiple of 8; where each headword starts
// (4 bytes each, padded); each key's record offset (8 bytes); an XXH3 hash of all before it.
constexpr std::string_view kSnapshotMagic = "LXMDKEY2";

constexpr size_t Padded(size_t size)
{
    return (size + 7) / 8 * 8;
}

// memcpy reads a number that may not be 8-byte aligned; the caller makes sure at + 8 is within
// bytes.
uint64_t ReadU64(std::string_view bytes, size_t at)
{
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// What marks a .mdx in its key index: a hash of its size and its first bytes (the header, the
// numbers of its keys and their block list begin there). 0 when it cannot be read.
uint64_t SourceMark(const std::string &path)
{
    const FileDescriptor file = OpenFile(path, O_RDONLY);
    int64_t size = 0;
    if (!file || !IsRegularFile(file.Get(), &size)) {
        return 0;
    }
    std::string bytes(static_cast<size_t>(std::min<int64_t>(size, 4096)) + sizeof size, '\0');
    std::memcpy(bytes.data(), &size, sizeof size);
    const size_t length = bytes.size() - sizeof size;
    if (ReadAt(file.Get(), bytes.data() + sizeof size, length, 0) != static_cast<int64_t>(length)) {
        return 0;
    }
    return XXH3_64bits(bytes.data(), bytes.size());
}

// Padding is counted from out's total length, so after the 8-byte magic each part begins at a
// multiple of 8.
template <typename T> void AppendRaw(std::string &out, const T *data, size_t count)
{
    out.append(reinterpret_cast<const char *>(data), count * sizeof(T));
    out.append(Padded(out.size()) - out.size(), '\0');
}

} // namespace

// The snapshot is tried first, with skip bytes before it; when there is none or it is refused, the
// keys are read from the .mdx. When both fail, SetOpen is never called.
MdictReader::MdictReader(std::string mdxPath, PageBuffer snapshotFile, size_t skip)
    : DictionaryReader(OtherKind{}), m_path(std::move(mdxPath))
{
    if (!(snapshotFile && TakeSnapshot(std::move(snapshotFile), skip)) && !ReadKeys()) {
        return;
    }
    ReadStyles();
    SetOpen(true, static_cast<int32_t>(m_offsets.size()));
}

// With a good key index, the keys, titles and styles wait until NeedKeys, and the entry count
// comes from the snapshot's head. Otherwise the snapshot is read from the cache file, or failing
// that the .mdx.
MdictReader::MdictReader(std::string mdxPath, const std::string &cacheFile, std::string_view stamp, FileIdentity seen)
    : DictionaryReader(OtherKind{}), m_path(std::move(mdxPath)), m_cacheFile(cacheFile), m_seen(seen)
{
    if (OpenKeyIndex(stamp)) {
        m_keysRead = false;
        m_fromSnapshot = true;
        SetOpen(true, static_cast<int32_t>(m_snapshotCount));
        return;
    }
    if (!TakeCachedSnapshot() && !ReadKeys()) {
        return;
    }
    m_fromSnapshot = false; // the index is missing or damaged: the cache file is written again
    ReadStyles();
    SetOpen(true, static_cast<int32_t>(m_offsets.size()));
}

// The cache file is laid out as the stamp, then the snapshot, then the key index. The stamp's
// length must be a multiple of 8 so that the snapshot keeps its alignment.
bool MdictReader::OpenKeyIndex(std::string_view stamp)
{
    FileDescriptor file = OpenFile(m_cacheFile, O_RDONLY);
    int64_t size = 0;
    if (!file || !IsRegularFile(file.Get(), &size) || stamp.size() % 8 != 0) {
        return false;
    }
    // The stamp and the snapshot's head tell where the snapshot ends and the index begins.
    constexpr size_t kHead = kSnapshotMagic.size() + 16;
    std::string head(stamp.size() + kHead, '\0');
    if (ReadAt(file.Get(), head.data(), head.size(), 0) != static_cast<int64_t>(head.size()) ||
        !head.starts_with(stamp) || std::string_view(head).substr(stamp.size(), 8) != kSnapshotMagic) {
        return false;
    }
    const uint64_t count = ReadU64(head, stamp.size() + 8);
    const uint64_t bytes = ReadU64(head, stamp.size() + 16);
    if (count == 0 || count > kMdictMaxEntries || bytes > static_cast<uint64_t>(INT32_MAX)) {
        return false;
    }
    // Mirrors the layout TakeSnapshot checks: for 3 keys and 20 bytes, 24 + 2*24 + 16 + 24 + 8 =
    // 120.
    const uint64_t snapshotSize = kHead + 2 * Padded(bytes) + Padded(4 * count) + 8 * count + 8;
    if (stamp.size() + snapshotSize > static_cast<uint64_t>(size)) {
        return false;
    }
    // These are kept before the index is opened, so TakeCachedSnapshot can still find the snapshot
    // when the index is refused.
    m_snapshotAt = stamp.size();
    m_snapshotSize = snapshotSize;
    m_snapshotCount = count;
    const uint64_t indexAt = m_snapshotAt + snapshotSize;
    // The index takes the rest of the file and must carry the mark of the .mdx as it is now, so an
    // index made from an earlier version of the file is refused.
    return m_index.Open(std::move(file), indexAt, static_cast<uint64_t>(size) - indexAt, count, SourceMark(m_path));
}

// Only the snapshot's span is read, so skip is 0. A size of 0 means OpenKeyIndex found no snapshot
// head.
bool MdictReader::TakeCachedSnapshot()
{
    if (m_snapshotSize == 0) {
        return false;
    }
    PageBuffer buffer(static_cast<size_t>(m_snapshotSize));
    const FileDescriptor file = OpenFile(m_cacheFile, O_RDONLY);
    return buffer && file &&
           ReadAt(file.Get(), buffer.Data(), buffer.Size(), static_cast<int64_t>(m_snapshotAt)) ==
               static_cast<int64_t>(buffer.Size()) &&
           TakeSnapshot(std::move(buffer), 0);
}

// Loads the keys on first need when the reader was opened through the key index. m_keysRead is set
// first so a failure is not retried, and the keys must number exactly the entries already
// announced, or the reader closes.
void MdictReader::NeedKeys() const
{
    if (m_keysRead) {
        return;
    }
    auto *self = const_cast<MdictReader *>(this);
    self->m_keysRead = true;
    if ((self->TakeCachedSnapshot() || self->ReadKeys()) && m_offsets.size() == static_cast<size_t>(EntryCount())) {
        self->ReadStyles();
        return;
    }
    // A more precise problem set by ReadKeys or MdictFile::Open is kept.
    if (m_problem.empty()) {
        self->m_problem = msg::MdictNotRead(m_path, msg::kMdictSizesDisagree);
    }
    self->m_mdx.reset();
    self->m_offsets = {};
    self->SetOpen(false, 0);
}

// Keys are taken from the .mdx. Their NULs, counted after FromUtf8, must still number one per key.
// m_keyText then holds the titles followed by their FoldCase copy.
bool MdictReader::ReadKeys()
{
    m_mdx = MdictFile::Open(m_path, m_problem);
    if (!m_mdx) {
        return false;
    }
    if (m_mdx->IsResources()) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictNotMdx);
        m_mdx.reset();
        return false;
    }
    const size_t count = m_mdx->KeyCount();
    if (count > static_cast<size_t>(INT32_MAX)) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictTooLarge);
        m_mdx.reset();
        return false;
    }
    // Every key converted at once: one conversion, NULs between the keys.
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        joined += m_mdx->Key(i);
        joined += '\0';
    }
    m_keyText = FromUtf8(joined);
    joined = std::string();
    if (m_keyText.size() > static_cast<size_t>(INT32_MAX)) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictTooLarge);
        m_mdx.reset();
        return false;
    }
    m_ownOffsets.reserve(count);
    for (size_t start = 0; start < m_keyText.size();) {
        m_ownOffsets.push_back(static_cast<int32_t>(start));
        start = m_keyText.find('\0', start) + 1;
    }
    m_offsets = m_ownOffsets;
    // The converted text must still split into count keys, one per NUL.
    if (m_offsets.size() != count) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictEncoding);
        m_mdx.reset();
        return false;
    }
    const size_t bytes = m_keyText.size();
    m_keyText += FoldCase(m_keyText);
    // The views are taken only after the append, since appending may move the string's bytes.
    m_titles = std::string_view(m_keyText).substr(0, bytes);
    m_upper = std::string_view(m_keyText).substr(bytes);
    m_counts = SampleByteCounts(m_upper);
    return true;
}

bool MdictReader::TakeSnapshot(PageBuffer file, size_t skip)
{
    // The parts' 8-byte alignment counts from the snapshot's start, so skip must keep that start
    // at a multiple of 8.
    if (skip > file.Size() || skip % 8 != 0) {
        return false;
    }
    const std::string_view snapshot(file.Data() + skip, file.Size() - skip);
    constexpr size_t kHead = kSnapshotMagic.size() + 16;
    if (snapshot.size() < kHead + 8 || !snapshot.starts_with(kSnapshotMagic)) {
        return false;
    }
    const uint64_t count = ReadU64(snapshot, kSnapshotMagic.size());
    const uint64_t bytes = ReadU64(snapshot, kSnapshotMagic.size() + 8);
    if (count == 0 || count > kMdictMaxEntries || bytes > static_cast<uint64_t>(INT32_MAX)) {
        return false;
    }
    const size_t upperAt = kHead + Padded(bytes);
    const size_t offsetsAt = upperAt + Padded(bytes);
    const size_t recordsAt = offsetsAt + Padded(4 * count);
    const size_t hashAt = recordsAt + 8 * count;
    // The snapshot must be exactly as long as its counts say, and its last 8 bytes must hash
    // everything before them.
    if (snapshot.size() != hashAt + 8 || XXH3_64bits(snapshot.data(), hashAt) != ReadU64(snapshot, hashAt)) {
        return false;
    }
    const std::string_view titles = snapshot.substr(kHead, bytes);
    const std::string_view upper = snapshot.substr(upperAt, bytes);
    const std::span<const int32_t> offsets(reinterpret_cast<const int32_t *>(snapshot.data() + offsetsAt), count);
    // Each headword where its offset says, ended by a NUL in both layouts.
    for (size_t i = 0; i < count; ++i) {
        const auto start = static_cast<size_t>(offsets[i]);
        const size_t end = i + 1 < count ? static_cast<size_t>(offsets[i + 1]) : bytes;
        if (start >= end || end > bytes || titles.find('\0', start) != end - 1 || upper[end - 1] != '\0' ||
            (i == 0 && start != 0)) {
            return false;
        }
    }
    const std::span<const uint64_t> records(reinterpret_cast<const uint64_t *>(snapshot.data() + recordsAt), count);
    std::string problem;
    // Opening with the snapshot's record offsets skips the .mdx key blocks, and MdictFile refuses
    // offsets that do not fit the file.
    m_mdx = MdictFile::Open(m_path, problem, records);
    if (!m_mdx || m_mdx->IsResources() || m_mdx->KeyCount() != count) {
        m_mdx.reset();
        return false;
    }
    // m_snapshot keeps the buffer that titles, upper, offsets and records point into.
    m_snapshot = std::move(file);
    m_titles = titles;
    m_upper = upper;
    m_offsets = offsets;
    m_counts = SampleByteCounts(m_upper);
    m_fromSnapshot = true;
    return true;
}

// Writes the layout TakeSnapshot reads; the 24 extra reserved bytes are the two head numbers and
// the hash.
std::string MdictReader::Snapshot() const
{
    NeedKeys();
    if (!IsOpen() || !m_mdx) {
        return {};
    }
    const std::span<const uint64_t> records = m_mdx->RecordOffsets();
    std::string out;
    out.reserve(kSnapshotMagic.size() + 24 + 2 * Padded(m_titles.size()) + Padded(4 * m_offsets.size()) +
                8 * records.size());
    out += kSnapshotMagic;
    const uint64_t head[2] = {m_offsets.size(), m_titles.size()};
    AppendRaw(out, head, 2);
    AppendRaw(out, m_titles.data(), m_titles.size());
    AppendRaw(out, m_upper.data(), m_upper.size());
    AppendRaw(out, m_offsets.data(), m_offsets.size());
    AppendRaw(out, records.data(), records.size());
    const uint64_t hash = XXH3_64bits(out.data(), out.size());
    AppendRaw(out, &hash, 1);
    return out;
}

// Marked with the current .mdx's SourceMark, which OpenKeyIndex later compares.
std::string MdictReader::KeyIndex() const
{
    NeedKeys();
    if (!IsOpen()) {
        return {};
    }
    return MakeMdictKeyIndex(m_upper, m_titles, m_offsets, SourceMark(m_path));
}

// Takes each group of three lines that has a non-empty number, ignoring a trailing group of fewer
// than three: "1\n<b>\n</b>" makes style "1" open with <b> and close with </b>. Because start may
// reach size, a trailing newline yields a final empty line.
void MdictReader::ReadStyles()
{
    // The numbered styles: lines of number, opening text, closing text.
    const std::string styles = m_mdx->Attribute("StyleSheet");
    std::vector<std::string> lines;
    for (size_t start = 0; start <= styles.size();) {
        size_t end = styles.find('\n', start);
        end = end == std::string::npos ? styles.size() : end;
        std::string line = styles.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        if (!lines[i].empty()) {
            m_styles.push_back({lines[i], {lines[i + 1], lines[i + 2]}});
        }
    }
}

MdictReader::~MdictReader() = default;

// m_mdx exists only once the keys are loaded, so the title needs NeedKeys.
std::string MdictReader::Title() const
{
    NeedKeys();
    return m_mdx ? m_mdx->Attribute("Title") : std::string();
}

int32_t MdictReader::FindFirst(std::string_view pattern, uint8_t mode)
{
    if (!IsOpen()) {
        return kNotOpen;
    }
    m_hits.clear();
    m_nextHit = 0;
    // The pattern ends at its first NUL.
    pattern = pattern.substr(0, std::min(pattern.size(), pattern.find('\0')));
    if (mode > kModeInclude) {
        return kNoMatch;
    }
    // Only normal and exact searches with a pattern can use the sorted index; include mode and an
    // empty pattern scan every key.
    if (!pattern.empty() && mode != kModeInclude && m_index.IsOpen() && !m_indexDamaged) {
        std::vector<MdictKeyIndex::Key> keys;
        if (m_index.Find(pattern, mode == kModeExact, keys)) {
            for (const MdictKeyIndex::Key &key : keys) {
                m_hits.push_back(key.Entry);
                // Titles from the index are remembered so that TitleView can answer without
                // loading the keys.
                m_hitTitles.emplace(key.Entry, key.Title);
            }
            std::sort(m_hits.begin(), m_hits.end()); // handed out in entry order, as a scan finds them
            return FindNext();
        }
        // After one failed index search, every later search scans the keys instead.
        m_indexDamaged = true; // scanned from now on
    }
    NeedKeys();
    if (!IsOpen()) {
        return kNotOpen;
    }
    if (pattern.empty()) {
        for (int32_t entry = 0; entry < EntryCount(); ++entry) {
            // An empty pattern matches every entry, or in exact mode only entries whose title is
            // empty.
            if (mode != kModeExact || TitleView(entry).empty()) {
                m_hits.push_back(entry);
            }
        }
    } else {
        FindInLaidOutTitles(m_upper, m_offsets, pattern, mode, m_counts, m_hits);
    }
    return FindNext();
}

int32_t MdictReader::FindNext()
{
    if (!IsOpen()) {
        return kNotOpen;
    }
    return m_nextHit < m_hits.size() ? m_hits[m_nextHit++] : kNoMatch;
}

// Before the keys are loaded, a title from an index hit is returned directly; any other entry
// loads the keys first.
std::string_view MdictReader::TitleView(int32_t entry) const
{
    if (!IsOpen() || entry < 0 || entry >= EntryCount()) {
        return {};
    }
    if (!m_keysRead) {
        if (const auto known = m_hitTitles.find(entry); known != m_hitTitles.end()) {
            return known->second;
        }
        NeedKeys();
        if (!IsOpen()) {
            return {};
        }
    }
    const auto start = static_cast<size_t>(m_offsets[static_cast<size_t>(entry)]);
    return std::string_view(m_titles).substr(start, m_titles.find('\0', start) - start);
}

std::string MdictReader::GetTitle(int32_t entry) const
{
    return std::string(TitleView(entry));
}

// Searches folded titles exactly and prefers a title equal byte for byte: "Apple" picks a stored
// "Apple" over "APPLE". When none is equal, the first folded match is returned.
int32_t MdictReader::FindKey(std::string_view utf8Key) const
{
    NeedKeys();
    if (!IsOpen()) {
        return -1;
    }
    const std::string stored = FromUtf8(utf8Key);
    if (stored.empty() || stored.find('\0') != std::string::npos) {
        return -1;
    }
    std::vector<int32_t> hits;
    FindInLaidOutTitles(m_upper, m_offsets, FoldCase(stored), kModeExact, m_counts, hits);
    for (const int32_t entry : hits) {
        if (TitleView(entry) == stored) {
            return entry;
        }
    }
    return hits.empty() ? -1 : hits.front();
}

// An empty string with problem set means the record could not be read; callers test problem, not
// the text.
std::string MdictReader::RawText(int32_t entry, std::string &problem) const
{
    const auto text = m_mdx->Text(static_cast<size_t>(entry), problem);
    return text ? *text : std::string();
}

// Follows "@@@LINK=" redirects, reading up to kMdictMaxLinks + 1 records before giving up. The
// target is the first line with trailing blanks removed: "@@@LINK=colour \r\n" gives "colour".
std::optional<std::string> MdictReader::Html(int32_t entry, std::string &problem) const
{
    NeedKeys();
    if (!IsOpen() || entry < 0 || entry >= EntryCount()) {
        problem = msg::kNoEntry;
        return std::nullopt;
    }
    for (int links = 0; links <= kMdictMaxLinks; ++links) {
        problem.clear();
        std::string text = RawText(entry, problem);
        if (!problem.empty()) {
            return std::nullopt;
        }
        if (!text.starts_with(kLink)) {
            return ApplyStyles(text);
        }
        std::string_view target = std::string_view(text).substr(kLink.size());
        target = target.substr(0, target.find_first_of("\r\n"));
        while (!target.empty() && (target.back() == ' ' || target.back() == '\t')) {
            target.remove_suffix(1);
        }
        entry = FindKey(target);
        if (entry < 0) {
            problem = msg::kNoEntry;
            return std::nullopt;
        }
    }
    problem = msg::MdictNotRead(m_path, msg::kMdictLinkLoop);
    return std::nullopt;
}

// A marker of 1 to 3 characters between backquotes that names a style is replaced by the style's
// opening text, after the closing text of the style before it. "`1`a`2`b" with 1 as <b></b> and 2
// as <i></i> gives "<b>a</b><i>b</i>". Markers that name no style are left as they are.
std::string MdictReader::ApplyStyles(std::string_view html) const
{
    if (m_styles.empty()) {
        return std::string(html);
    }
    std::string out;
    out.reserve(html.size());
    std::string closing;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '`') {
            const size_t end = html.find('`', i + 1);
            if (end != std::string_view::npos && end > i + 1 && end - i <= 4) {
                const std::string_view number = html.substr(i + 1, end - i - 1);
                const auto style =
                    std::find_if(m_styles.begin(), m_styles.end(), [&](const auto &s) { return s.first == number; });
                if (style != m_styles.end()) {
                    out += closing;
                    out += style->second.first;
                    closing = style->second.second;
                    i = end;
                    continue;
                }
            }
        }
        out += html[i];
    }
    out += closing;
    return out;
}

// "</P>" becomes a blank line, each line break becomes CRLF and lone CRs are dropped. Trailing
// breaks and spaces are trimmed before FromUtf8.
std::string MdictReader::GetContent(int32_t entry) const
{
    std::string problem;
    const auto html = Html(entry, problem);
    if (!html) {
        return {};
    }
    const std::string plain = MdictPlainText(*html);
    std::string text;
    text.reserve(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain.compare(i, 4, "</P>") == 0) {
            text += "\r\n\r\n";
            i += 3;
        } else if (plain[i] == '\r') {
            continue;
        } else if (plain[i] == '\n') {
            text += "\r\n";
        } else {
            text += plain[i];
        }
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return FromUtf8(text);
}

void MdictReader::GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const
{
    indexPath = m_path;
    titlePath.clear();
    contentPath.clear();
}

// Opened through the cache, the file is compared with the identity the cache was made from. With
// no .mdx yet opened, any file now present counts as a change. Otherwise the .mdx and every open
// .mdd are compared with what was seen when they were opened.
bool MdictReader::FilesChanged() const
{
    const FileIdentity now = IdentityOf(m_path);
    if (!m_keysRead) {
        return now != m_seen; // the cache was made from the file as it was then
    }
    if (!m_mdx) {
        return now.Exists; // a file now there may open
    }
    if (now != m_mdx->Seen()) {
        return true;
    }
    for (const auto &resource : m_resources) {
        if (IdentityOf(resource->Path()) != resource->Seen()) {
            return true;
        }
    }
    return false;
}

// For "Dict.mdx" this finds Dict.mdd, then Dict.1.mdd through Dict.99.mdd up to the first missing
// number, whether or not Dict.mdd exists. The extension is upper case only when the .mdx ends in
// exactly ".MDX".
std::vector<std::string> MdictReader::ResourceFiles(const std::string &mdxPath)
{
    std::vector<std::string> files;
    if (!EndsWithNoCase(mdxPath, ".mdx")) {
        return files;
    }
    const std::string stem = mdxPath.substr(0, mdxPath.size() - 4);
    const char *ext = mdxPath.compare(mdxPath.size() - 4, 4, ".MDX") == 0 ? ".MDD" : ".mdd";
    if (FileExists(stem + ext)) {
        files.push_back(stem + ext);
    }
    for (int n = 1; n < 100; ++n) {
        const std::string path = stem + "." + std::to_string(n) + ext;
        if (!FileExists(path)) {
            break;
        }
        files.push_back(path);
    }
    return files;
}

// Runs once. Files that fail to open keep their problem for Resource.
void MdictReader::OpenResources() const
{
    if (m_resourcesOpened) {
        return;
    }
    m_resourcesOpened = true;
    for (const std::string &path : ResourceFiles(m_path)) {
        std::string problem;
        if (auto file = MdictFile::Open(path, problem)) {
            m_resources.push_back(std::move(file));
        } else {
            m_resourceProblems.push_back(std::move(problem));
        }
    }
}

// The first .mdd holding the name answers, and a failed read there is not retried in later files.
// When no file holds it, the problem is the first open failure, or else kMdictNoResource.
std::optional<std::string> MdictReader::Resource(std::string_view name, std::string &problem) const
{
    OpenResources();
    problem.clear();
    for (const auto &resource : m_resources) {
        if (const auto key = resource->FindResource(name)) {
            std::string bytes;
            if (!resource->ReadRecord(*key, bytes, problem)) {
                return std::nullopt;
            }
            return bytes;
        }
    }
    problem = m_resourceProblems.empty() ? std::string(msg::kMdictNoResource) : m_resourceProblems.front();
    return std::nullopt;
}

} // namespace lexivo
