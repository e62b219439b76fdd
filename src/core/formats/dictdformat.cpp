// SPDX-License-Identifier: MIT
#include "formats/dictdformat.h"

#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/messages.h"

#include <vector>

namespace lexivo {

namespace {

// A digit's value is its position here: 'A' is 0, 'a' is 26, '0' is 52 and '/' is 63.
constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsDatabaseEntry(std::string_view headword)
{
    // Both spellings of the database-entry prefix are accepted.
    return headword.starts_with("00-database-") || headword.starts_with("00database");
}

struct IndexLine
{
    std::string_view Headword;
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

std::string_view Slice(std::string_view dict, const IndexLine &line)
{
    // Offset and length were checked against the .dict size when the index was read, so the slice
    // lies within dict.
    return dict.substr(static_cast<size_t>(line.Offset), static_cast<size_t>(line.Length));
}

// "\n" as the program's line break "\r\n"; blanks and line breaks at the ends dropped.
std::string Lines(std::string_view text)
{
    // Trace "a\nb\r\nc\n": the final "\n" is dropped, the bare "\n" gets a '\r' and the existing
    // CR LF is kept, giving "a\r\nb\r\nc".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::optional<uint64_t> DictdNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 10) { // 10 digits hold 60 bits
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : digits) {
        const size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos) {
            return std::nullopt;
        }
        // The most significant digit comes first: "BA" is 1 × 64 + 0 = 64.
        value = value * 64 + digit;
    }
    return value;
}

SourceReport ReadDictd(std::string_view index, std::string_view dict, DictionaryBuilder &builder)
{
    SourceReport report;
    std::vector<IndexLine> lines;
    int64_t badLines = 0;
    int64_t outside = 0;
    for (size_t start = 0; start < index.size();) {
        const std::string_view line = NextLine(index, start);
        // Empty lines are skipped without being counted.
        if (line.empty()) {
            continue;
        }
        const size_t tab1 = line.find('\t');
        // A line needs at least two tabs, for the headword, the offset and the length; with fewer
        // it counts as a bad line.
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) {
            ++badLines;
            continue;
        }
        const size_t tab3 = line.find('\t', tab2 + 1);
        const auto offset = DictdNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        // The length runs to a third tab if there is one, else to the end of the line. Anything
        // after the third tab is ignored.
        const auto length = DictdNumber(line.substr(tab2 + 1, tab3 == std::string_view::npos ? tab3 : tab3 - tab2 - 1));
        if (!offset || !length) {
            ++badLines;
            continue;
        }
        // The test is written so that no sum can overflow. With a 100-byte .dict, offset 90 and
        // length 20 give 20 > 10, so the entry counts as outside.
        if (*offset > dict.size() || *length > dict.size() - *offset) {
            ++outside;
            continue;
        }
        // The headword is everything before the first tab, kept as raw bytes. It is converted
        // later, once the encoding is known.
        lines.push_back({line.substr(0, tab1), *offset, *length});
    }

    // The database's own entries: its name and its encoding.
    bool utf8 = false;
    std::string name;
    // Entries are scanned in index order. If several name entries give a name, the last one wins.
    for (const IndexLine &line : lines) {
        if (line.Headword == "00-database-utf8" || line.Headword == "00databaseutf8") {
            utf8 = true;
        } else if (line.Headword == "00-database-short" || line.Headword == "00databaseshort") {
            // Its text is "00-database-short" on a line, then the name (indented); older files
            // put both on one line.
            std::string_view text = Slice(dict, line);
            // Only one of the two marks is removed; what follows it, blanks and line breaks first,
            // holds the name.
            for (std::string_view mark : {"00-database-short", "00databaseshort"}) {
                if (text.starts_with(mark)) {
                    text.remove_prefix(mark.size());
                    break;
                }
            }
            // The name is the first non-blank text up to its line end, minus trailing blanks and
            // tabs. If there is no such text, the name stays empty.
            const size_t first = text.find_first_not_of(" \t\r\n");
            if (first != std::string_view::npos) {
                text.remove_prefix(first);
                name.assign(text.substr(0, text.find_first_of("\r\n")));
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
                    name.pop_back();
                }
            }
        }
    }
    if (!utf8) {
        // Without the mark: UTF-8 when the definitions are valid UTF-8, else 8-bit Latin-1.
        bool valid = false;
        // The whole .dict is checked, not only the parts the index points at.
        FromUtf8(dict, &valid);
        utf8 = valid;
    }
    const TextEncoding encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1;
    report.Name = ToStored(name, encoding).Text;

    int64_t added = 0;
    int64_t notDecoded = 0;
    // Every remaining entry is added, even one whose bytes did not fully convert; such entries are
    // only counted.
    for (const IndexLine &line : lines) {
        if (IsDatabaseEntry(line.Headword)) {
            continue;
        }
        const StoredText headword = ToStored(line.Headword, encoding);
        const StoredText text = ToStored(Lines(Slice(dict, line)), encoding);
        notDecoded += headword.Ok && text.Ok ? 0 : 1;
        builder.Add(headword.Text, text.Text);
        ++added;
    }
    // An index holding only database entries also ends here.
    if (added == 0) {
        report.Ok = false;
        report.Problem = msg::kIndexNoEntries;
        return report;
    }
    if (badLines > 0) {
        report.Notes.push_back(msg::DictdBadLines(badLines));
    }
    if (outside > 0) {
        report.Notes.push_back(msg::DictdEntriesOutside(outside));
    }
    if (notDecoded > 0) {
        report.Notes.push_back(msg::EntriesNotDecoded(notDecoded, EncodingName(encoding)));
    }
    if (!utf8) {
        report.Notes.emplace_back(msg::kDictdNotUtf8);
    }
    return report;
}

SourceReport ReadDictdFiles(const std::string &indexPath, DictionaryBuilder &builder)
{
    SourceReport report;
    // The path must end in ".index"; those six characters are cut off to find the files beside it.
    const std::string stem = indexPath.substr(0, indexPath.size() - 6); // without ".index"
    std::string index;
    if (!ReadWholeFile(indexPath, index, kMaxSourceBytes)) {
        report.Ok = false;
        report.Problem = msg::kIndexUnreadable;
        return report;
    }
    std::string dict;
    const PackedFileRead read = ReadPlainOrPacked(stem + ".dict", stem + ".dict.dz", dict);
    // Every status but Read ends the reading with its own problem.
    switch (read.status) {
    case PackedFileRead::Status::Read:
        break;
    case PackedFileRead::Status::Missing:
        report.Ok = false;
        report.Problem = msg::kNoDictFile;
        return report;
    case PackedFileRead::Status::NotInflated:
        report.Ok = false;
        report.Problem = msg::NotWholeGzip(".dict.dz", kMaxSourceBytes);
        return report;
    case PackedFileRead::Status::TooLarge:
        report.Ok = false;
        report.Problem = msg::InflatesPastLimit(".dict.dz", read.Limit);
        return report;
    }
    return ReadDictd(index, dict, builder);
}

} // namespace lexivo
