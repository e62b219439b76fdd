// SPDX-License-Identifier: MIT
// The tagged interchange text: cutting and dividing blocks, the entry writer, the import that
// appends a text's entries to a dictionary, and the export that writes a dictionary back as text.

#include "store/taggedtext.h"

#include "store/dictionaryreader.h"
#include "store/fileutil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lexivo {

namespace {

// Each data file stays below 2^31 bytes: offsets are signed 32-bit numbers.
constexpr int64_t kMaxFileEnd = std::numeric_limits<int32_t>::max();

// The import writes headwords and explanations in batches of about this many bytes.
constexpr size_t kBatchBytes = size_t{1} << 20;

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kEntryEnd = "\r\n\r\n";
constexpr std::string_view kPairSeparator = " == ";

// Opens a dictionary file that must already exist and takes it exclusively. Readers hold their
// files with shared locks, so a file a reader has open cannot be taken. Empty on any failure; the
// open never waits (a named pipe in place of the file would wait for a reader).
FileDescriptor OpenExclusive(const std::string &path, int flags)
{
    FileDescriptor file = OpenFile(path, flags);
    if (file && ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        file.Reset();
    }
    return file;
}

// The size of an open file, -1 when it cannot be taken.
int64_t SizeOf(int fd)
{
    const FileIdentity identity = IdentityOf(fd);
    return identity.Exists ? identity.Size : -1;
}

// After a failed write: the file goes back to the length it had, so no partly written text is
// left past the data that records point at. A file that cannot be cut keeps it, unreferenced.
void CutBack(int fd, int64_t size)
{
    [[maybe_unused]] int cut = ::ftruncate(fd, static_cast<off_t>(size));
}

// Writes text and its NUL at offset (-1: at the end) into an existing file taken exclusively.
// Returns where the text starts, -1 when the file cannot be opened or written.
int64_t WriteTextWithNul(const std::string &path, int64_t offset, std::string_view text)
{
    FileDescriptor file = OpenExclusive(path, O_WRONLY);
    if (!file) {
        return -1;
    }
    int64_t size = SizeOf(file.Get());
    if (size < 0) {
        return -1;
    }
    int64_t position = offset == -1 ? size : offset;
    if (position < 0 || position + static_cast<int64_t>(text.size()) + 1 > kMaxFileEnd) {
        return -1;
    }
    std::string data;
    data.reserve(text.size() + 1);
    data.append(text);
    data.push_back('\0');
    if (!WriteAll(file.Get(), data, position)) {
        CutBack(file.Get(), size);
        return -1;
    }
    return position;
}

// The three files of one dictionary, held exclusively for a whole import. Headwords,
// explanations and records are gathered in memory and written a batch at a time: explanations,
// then headwords, and only then the records that point at them.
class DictionaryWriter
{
public:
    // Opens and locks the three files, which must exist. An index that ends in a partial record
    // (left by an import that was killed) is first cut to whole records.
    bool Open(const DictionaryPaths &paths)
    {
        Index = OpenExclusive(paths.IndexPath, O_RDWR);
        Title = OpenExclusive(paths.TitlePath, O_WRONLY);
        Content = OpenExclusive(paths.ContentPath, O_WRONLY);
        if (!Index || !Title || !Content) {
            return false;
        }
        IndexEnd = SizeOf(Index.Get());
        TitleEnd = SizeOf(Title.Get());
        ContentEnd = SizeOf(Content.Get());
        if (IndexEnd < 0 || TitleEnd < 0 || ContentEnd < 0) {
            return false;
        }
        int64_t whole = IndexEnd - IndexEnd % static_cast<int64_t>(kIndexRecordSize);
        if (whole != IndexEnd) {
            if (::ftruncate(Index.Get(), static_cast<off_t>(whole)) != 0) {
                return false;
            }
            IndexEnd = whole;
        }
        Entries = IndexEnd / static_cast<int64_t>(kIndexRecordSize);
        return true;
    }

    // Entries in the dictionary, those gathered but not yet written included.
    int64_t EntryCount() const { return Entries; }
    int32_t Written() const { return WrittenCount; }
    size_t Pending() const { return ContentBatch.size() + TitleBatch.size(); }

    // Gathers one entry, or an English-Chinese pair sharing one explanation when chinese is not
    // empty. False when an offset would reach 2^31 (nothing is gathered then).
    bool Add(std::string_view headword, std::string_view chinese, std::string_view explanation)
    {
        int64_t contentOffset = ContentEnd + static_cast<int64_t>(ContentBatch.size());
        int64_t titleOffset = TitleEnd + static_cast<int64_t>(TitleBatch.size());
        int64_t titleBytes = static_cast<int64_t>(headword.size()) + 1;
        if (!chinese.empty()) {
            titleBytes += static_cast<int64_t>(chinese.size()) + 1;
        }
        if (contentOffset + static_cast<int64_t>(explanation.size()) + 1 > kMaxFileEnd ||
            titleOffset + titleBytes > kMaxFileEnd) {
            return false;
        }
        ContentBatch.append(explanation);
        ContentBatch.push_back('\0');
        AddRecord(headword, contentOffset, explanation.size());
        if (!chinese.empty()) {
            AddRecord(chinese, contentOffset, explanation.size());
        }
        return true;
    }

    // Writes what was gathered. On a failed write the batch's records are not written and every
    // file goes back to its former length; the entries of earlier batches stay.
    bool Flush()
    {
        if (IndexBatch.empty()) {
            return true;
        }
        bool ok = WriteAll(Content.Get(), ContentBatch, ContentEnd) && WriteAll(Title.Get(), TitleBatch, TitleEnd) &&
                  WriteAll(Index.Get(), IndexBatch, IndexEnd);
        if (!ok) {
            CutBack(Index.Get(), IndexEnd);
            CutBack(Title.Get(), TitleEnd);
            CutBack(Content.Get(), ContentEnd);
            return false;
        }
        ContentEnd += static_cast<int64_t>(ContentBatch.size());
        TitleEnd += static_cast<int64_t>(TitleBatch.size());
        IndexEnd += static_cast<int64_t>(IndexBatch.size());
        WrittenCount += static_cast<int32_t>(IndexBatch.size() / kIndexRecordSize);
        ContentBatch.clear();
        TitleBatch.clear();
        IndexBatch.clear();
        return true;
    }

private:
    void AddRecord(std::string_view headword, int64_t contentOffset, size_t contentLength)
    {
        IndexRecord record;
        record.TitleOffset = static_cast<int32_t>(TitleEnd + static_cast<int64_t>(TitleBatch.size()));
        record.TitleLength = static_cast<uint16_t>(headword.size() & 0xFFFF);
        record.ContentOffset = static_cast<int32_t>(contentOffset);
        record.ContentLength = static_cast<uint16_t>(contentLength);
        TitleBatch.append(headword);
        TitleBatch.push_back('\0');
        unsigned char bytes[kIndexRecordSize];
        EncodeRecord(record, bytes);
        IndexBatch.append(reinterpret_cast<const char *>(bytes), kIndexRecordSize);
        ++Entries;
    }

    FileDescriptor Index;
    FileDescriptor Title;
    FileDescriptor Content;
    int64_t IndexEnd = 0; // file ends as written so far
    int64_t TitleEnd = 0;
    int64_t ContentEnd = 0;
    int64_t Entries = 0;
    int32_t WrittenCount = 0;
    std::string ContentBatch;
    std::string TitleBatch;
    std::string IndexBatch;
};

} // namespace

std::optional<size_t> CutNextBlock(std::string_view text, size_t position, std::string &block)
{
    block.clear();
    size_t first = text.find(kBlockMarker, position);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    size_t second = text.find(kBlockMarker, first + kBlockMarker.size());
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    block.assign(text.substr(first, second - first));
    return second;
}

size_t TextBefore(std::string_view source, size_t position, std::string &text, std::string_view marker)
{
    text.clear();
    size_t found = position <= source.size() ? source.find(marker, position) : std::string_view::npos;
    if (found == std::string_view::npos) {
        return position;
    }
    text.assign(source.substr(position, found - position));
    return found;
}

void SplitBlock(std::string_view block, std::string &headword, std::string &chineseHeadword, std::string &explanation)
{
    headword.clear();
    chineseHeadword.clear();
    explanation.clear();
    std::string_view body = block;
    if (body.starts_with(kBlockMarker)) {
        body.remove_prefix(kBlockMarker.size());
    }

    // A marker counts only where it stands after the first byte of the text searched: one at the
    // very start cannot be told from no marker at all, and the text stays whole.
    size_t hz = TextBefore(body, 0, headword, kHzMarker);
    if (hz > 0) {
        std::string_view rest = body.substr(hz + kHzMarker.size());
        size_t nr = TextBefore(rest, 0, chineseHeadword, kNrMarker);
        if (nr > 0) {
            explanation.assign(rest.substr(nr + kNrMarker.size()));
        } else {
            chineseHeadword.assign(rest);
        }
        return;
    }
    size_t nr = TextBefore(body, 0, headword, kNrMarker);
    if (nr > 0) {
        explanation.assign(body.substr(nr + kNrMarker.size()));
    } else {
        headword.assign(body);
    }
}

std::string LeftOverHeadword(std::string_view text, size_t position)
{
    const size_t last = text.rfind(kBlockMarker);
    if (last == std::string_view::npos || last < position) {
        return {};
    }
    std::string_view rest = text.substr(last + kBlockMarker.size());
    rest = rest.substr(0, std::min(rest.find(kNrMarker), rest.find(kHzMarker)));
    const size_t first = rest.find_first_not_of(" \r\n");
    return first == std::string_view::npos ? std::string() : TrimTrailing(rest.substr(first));
}

std::string TrimTrailing(std::string_view text)
{
    size_t end = text.find_last_not_of(" \r\n");
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

int32_t AppendTitle(const std::string &titlePath, std::string_view text)
{
    return static_cast<int32_t>(WriteTextWithNul(titlePath, -1, text));
}

int32_t WriteContent(const std::string &contentPath, int32_t offset, std::string_view text)
{
    int64_t position = WriteTextWithNul(contentPath, offset, text);
    return position < 0 ? 0 : static_cast<int32_t>(position);
}

std::string ImportResult::Message() const
{
    switch (status) {
    case Status::SourceOpenFailed:
        return std::string(msg::kSourceOpenFailed);
    case Status::NotDecoded:
        return msg::SourceNotDecoded(EncodingName(Encoding), FirstBadByte);
    case Status::Failed:
        return std::string(msg::kImportFailed);
    case Status::OutOfMemory:
        return std::string(msg::kImportOutOfMemory);
    case Status::NoEntries:
        return msg::NoEntryInSource(EncodingName(Encoding)) +
               (LeftOver.empty() ? std::string() : msg::LastBlockLeftOut(ToUtf8(LeftOver)));
    case Status::Done:
        break;
    }
    std::string message(msg::kImportDone);
    if (!LeftOver.empty()) {
        message += msg::LastBlockLeftOut(ToUtf8(LeftOver));
    }
    if (TooLong + OverCapacity > 0) {
        message += msg::EntriesLeftOut(TooLong, OverCapacity);
    }
    return message;
}

ImportResult ImportTaggedText(const std::string &sourcePath, const DictionaryPaths &dictionary,
                              const ImportObserver &observer, TextEncoding encoding)
{
    // The source is read whole and scanned in memory; it is only opened, never created.
    ImportResult result;
    std::string source;
    try {
        if (!ReadWholeFile(sourcePath, source)) {
            result.status = ImportResult::Status::SourceOpenFailed;
            return result;
        }
    } catch (const std::bad_alloc &) {
        result.status = ImportResult::Status::OutOfMemory;
        return result;
    }
    return ImportTaggedBytes(std::move(source), dictionary, observer, encoding);
}

namespace {

// The import of ImportTaggedBytes into the writer's dictionary; result tells how it went.
void ImportBlocks(std::string source, DictionaryWriter &writer, const DictionaryPaths &dictionary,
                  const ImportObserver &observer, TextEncoding encoding, ImportResult &result)
{
    if (source.empty()) {
        result.status = ImportResult::Status::SourceOpenFailed;
        return;
    }
    // Blocks are cut from stored bytes: a UTF-8 or UTF-16 source is converted first (UTF-16
    // holds NUL bytes that would otherwise end the text).
    {
        StoredText stored = ToStored(source, encoding);
        result.Encoding = stored.Encoding;
        result.EncodingChosen = stored.Chosen;
        if (!stored.Ok) {
            result.status = ImportResult::Status::NotDecoded;
            result.FirstBadByte = stored.FirstBadByte;
            return;
        }
        source = std::move(stored.Text);
    }
    if (observer.Started) {
        observer.Started(static_cast<int64_t>(source.size()));
    }
    // The text ends at its first NUL; the progress range stays the file's size.
    std::string_view text = source;
    text = text.substr(0, text.find('\0'));

    if (!writer.Open(dictionary)) {
        result.status = ImportResult::Status::Failed;
        return;
    }

    bool ok = true;
    size_t position = 0;
    std::string block;
    std::string headword;
    std::string chinese;
    std::string explanation;
    for (;;) {
        if (observer.Yield) {
            observer.Yield();
        }
        std::optional<size_t> next = CutNextBlock(text, position, block);
        if (!next) {
            // The text after the last "<#BLOCK>" is not an entry; one with a headword is named
            // in the message, so the user learns why it is missing.
            result.LeftOver = LeftOverHeadword(text, position);
            break;
        }
        position = *next;
        SplitBlock(block, headword, chinese, explanation);
        if (headword.empty()) {
            break; // an empty block ends the text
        }
        if (observer.Progress) {
            observer.Progress(static_cast<int64_t>(position));
        }
        headword = TrimTrailing(headword);
        chinese = TrimTrailing(chinese);
        explanation = TrimTrailing(explanation);
        int32_t entries = 1;
        if (!chinese.empty()) {
            // An English-Chinese pair: two entries sharing one explanation that starts with a
            // line naming both headwords.
            std::string shared;
            shared.reserve(headword.size() + kPairSeparator.size() + chinese.size() + kLineBreak.size() +
                           explanation.size());
            shared.append(headword).append(kPairSeparator).append(chinese).append(kLineBreak).append(explanation);
            explanation = std::move(shared);
            entries = 2;
        }
        // Entries that do not fit the format are left out whole and counted; the import goes on.
        if (explanation.size() > kMaxContentLength) {
            result.TooLong += entries;
            continue;
        }
        if (writer.EntryCount() + entries > kMaxEntries) {
            result.OverCapacity += entries;
            continue;
        }
        if (!writer.Add(headword, chinese, explanation)) {
            // A file would pass 2^31 bytes: keep what fits and stop.
            writer.Flush();
            ok = false;
            break;
        }
        if (writer.Pending() >= kBatchBytes && !writer.Flush()) {
            ok = false;
            break;
        }
    }
    if (ok && !writer.Flush()) {
        ok = false;
    }
    result.Added = writer.Written();
    if (!ok) {
        result.status = ImportResult::Status::Failed;
    } else if (result.Added + result.TooLong + result.OverCapacity == 0) {
        // Not one block with a headword: most often a source read in the wrong encoding.
        result.status = ImportResult::Status::NoEntries;
    }
}

} // namespace

ImportResult ImportTaggedBytes(std::string source, const DictionaryPaths &dictionary, const ImportObserver &observer,
                               TextEncoding encoding)
{
    ImportResult result;
    DictionaryWriter writer;
    try {
        ImportBlocks(std::move(source), writer, dictionary, observer, encoding, result);
    } catch (const std::bad_alloc &) {
        // Whole batches were written, each with its records; the batch being gathered is not.
        result.status = ImportResult::Status::OutOfMemory;
        result.Added = writer.Written();
    }
    return result;
}

std::string ExportResult::Message() const
{
    switch (status) {
    case Status::NotOpen:
        return std::string(msg::kExportNotOpen);
    case Status::CreateFailed:
        return msg::ExportCreateFailed(Path);
    case Status::Done:
        break;
    }
    return {};
}

ExportResult ExportTaggedText(DictionaryReader &reader, const std::string &path, const ExportObserver &observer,
                              TextEncoding encoding)
{
    ExportResult result;
    result.Path = path;
    if (!reader.IsOpen()) {
        result.status = ExportResult::Status::NotOpen;
        return result;
    }
    AtomicFile file(path);
    if (!file.Open()) {
        result.status = ExportResult::Status::CreateFailed;
        return result;
    }

    bool ok = true;
    std::string part;
    auto writeEntry = [&](int32_t entry) {
        std::string_view headword = reader.TitleView(entry);
        std::string explanation = reader.GetContent(entry);
        part.clear();
        part.reserve(kBlockMarker.size() + headword.size() + kLineBreak.size() + kNrMarker.size() + explanation.size() +
                     kEntryEnd.size());
        part.append(kBlockMarker).append(headword).append(kLineBreak);
        part.append(kNrMarker).append(explanation).append(kEntryEnd);
        ok = file.Write(encoding == TextEncoding::Gb18030 ? part : FromStored(part, encoding));
        ++result.Written;
    };

    // The empty pattern in the normal mode matches every entry, in index order.
    int32_t entry = reader.FindFirst("", kModeNormal);
    if (entry >= 0) {
        if (observer.Started) {
            observer.Started(reader.EntryCount());
        }
        writeEntry(entry);
        while (ok && (entry = reader.FindNext()) >= 0) {
            if (observer.Progress) {
                observer.Progress(entry);
            }
            writeEntry(entry);
        }
        if (observer.Finished) {
            observer.Finished();
        }
    }
    ok = ok && file.Write(kClosingBlock) && file.Commit();
    if (!ok) {
        // The temporary file goes with the AtomicFile; the target is as it was.
        result.status = ExportResult::Status::CreateFailed;
        result.Written = 0;
    }
    return result;
}

} // namespace lexivo
