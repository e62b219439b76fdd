// SPDX-License-Identifier: MIT
#include "formats/stardictformat.h"

#include "store/catalogue.h"
#include "store/dictionaryreader.h"
#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/messages.h"

#include <cstdint>
#include <map>
#include <optional>

namespace lexivo {

namespace {

constexpr std::string_view kIfoMagic = "StarDict's dict ifo file";

// No .idx of a dictionary the import can take is larger: an import stores at most kMaxSlots
// dictionaries of kMaxEntries entries, and each entry of an .idx is a headword of less than 256
// bytes (StarDict's own rule), its NUL, an offset of at most 64 bits and a 32-bit size.
constexpr size_t kMaxIdxBytes = size_t{kMaxSlots} * kMaxEntries * (256 + 8 + 4);

uint64_t BigEndian(std::string_view bytes)
{
    uint64_t value = 0;
    for (char c : bytes) {
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

// "\n" and a lone "\r" as the program's line break "\r\n".
std::string CrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// An entity at text[0] ('&'): appends what it stands for and returns its length; 0 when it is
// none the program knows (the '&' then stays as it is).
size_t DecodeEntity(std::string_view text, std::string &out)
{
    const size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || semicolon > 12) {
        return 0;
    }
    const std::string_view name = text.substr(1, semicolon - 1);
    static const std::map<std::string_view, std::string_view> kNamed = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
    };
    if (auto found = kNamed.find(name); found != kNamed.end()) {
        out += found->second;
        return semicolon + 1;
    }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return 0;
        }
        uint32_t cp = 0;
        for (char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0) {
                return 0;
            }
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (cp > 0x10FFFF) {
                cp = 0x110000;
            }
        }
        AppendCodePoint(out, cp);
        return semicolon + 1;
    }
    return 0;
}

std::string TagName(std::string_view tag)
{
    std::string name;
    size_t i = tag.starts_with('/') ? 1 : 0;
    for (; i < tag.size(); ++i) {
        char c = tag[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            break;
        }
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    }
    return name;
}

// Where the closing tag "</name" (in any case) of an element begins, from from on; npos when
// the element is never closed.
size_t FindClosingTag(std::string_view markup, size_t from, std::string_view name)
{
    for (size_t at = markup.find("</", from); at != std::string_view::npos; at = markup.find("</", at + 2)) {
        if (TagName(markup.substr(at + 1, name.size() + 2)) == name) {
            return at;
        }
    }
    return std::string_view::npos;
}

// One field of an entry's data as stored bytes; nullopt for a field kind that is dropped.
// notUtf8 is set when its text held bytes that are not UTF-8 (they become "?").
std::optional<std::string> FieldText(char type, std::string_view value, bool &notUtf8)
{
    std::string utf8;
    switch (type) {
    case 'm':
    case 'n':
    case 'w':
        utf8 = CrLf(value);
        break;
    case 'l': {
        // The text of the writer's locale: UTF-8 mostly; else taken as GB18030, the locale of
        // Chinese systems.
        bool ok = false;
        std::string stored = FromUtf8(CrLf(value), &ok);
        return ok ? stored : CrLf(value);
    }
    case 't':
    case 'y':
        utf8 = "[" + std::string(value) + "]";
        break;
    case 'g':
    case 'x':
    case 'h':
    case 'k':
        utf8 = CrLf(PlainFromMarkup(value));
        break;
    default:
        return std::nullopt;
    }
    bool ok = false;
    std::string stored = FromUtf8(utf8, &ok);
    notUtf8 = notUtf8 || !ok;
    return stored;
}

struct Entry
{
    std::string Headword; // UTF-8 as in the .idx
    uint64_t Offset = 0;
    uint64_t Size = 0;
};

// The explanation of one entry's data, stored bytes; nullopt when the data cannot be cut into
// fields. dropped counts the fields left out; notUtf8 is set when a text held bytes that are not
// UTF-8.
std::optional<std::string> Explanation(std::string_view data, std::string_view types, std::map<char, int64_t> &dropped,
                                       bool &notUtf8)
{
    std::string text;
    auto add = [&](char type, std::string_view value) {
        if (auto field = FieldText(type, value, notUtf8)) {
            if (!text.empty() && !field->empty()) {
                text += "\r\n";
            }
            text += *field;
        } else {
            ++dropped[type];
        }
    };
    // One field of the type cut from the front of data: text up to its NUL (or to the end, where
    // textToEnd), other data after its 32-bit size. False when it cannot be cut.
    auto take = [&](char type, bool textToEnd) {
        if (type >= 'a' && type <= 'z') {
            const size_t nul = data.find('\0');
            if (nul == std::string_view::npos && !textToEnd) {
                return false;
            }
            add(type, data.substr(0, nul));
            data.remove_prefix(nul == std::string_view::npos ? data.size() : nul + 1);
            return true;
        }
        if (type >= 'A' && type <= 'Z') {
            if (data.size() < 4 || BigEndian(data.substr(0, 4)) > data.size() - 4) {
                return false;
            }
            const size_t size = static_cast<size_t>(BigEndian(data.substr(0, 4)));
            add(type, data.substr(4, size));
            data.remove_prefix(4 + size);
            return true;
        }
        return false;
    };
    if (!types.empty()) {
        // With sametypesequence the types are given once, and the last field runs to the end.
        for (size_t i = 0; i + 1 < types.size(); ++i) {
            if (!take(types[i], false)) {
                return std::nullopt;
            }
        }
        add(types.back(), data);
        return text;
    }
    while (!data.empty()) {
        const char type = data[0];
        data.remove_prefix(1);
        if (!take(type, true)) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

std::string PlainFromMarkup(std::string_view markup)
{
    std::string out;
    out.reserve(markup.size());
    for (size_t i = 0; i < markup.size();) {
        const char c = markup[i];
        if (c == '<') {
            if (markup.substr(i).starts_with("<!--")) {
                const size_t end = markup.find("-->", i + 4);
                i = end == std::string_view::npos ? markup.size() : end + 3;
                continue;
            }
            // A CDATA section is text as it stands: no tags, no entities.
            constexpr std::string_view kCdata = "<![CDATA[";
            if (markup.substr(i).starts_with(kCdata)) {
                const size_t start = i + kCdata.size();
                const size_t end = markup.find("]]>", start);
                out.append(markup.substr(start, end == std::string_view::npos ? end : end - start));
                i = end == std::string_view::npos ? markup.size() : end + 3;
                continue;
            }
            const size_t end = markup.find('>', i + 1);
            if (end == std::string_view::npos) {
                out.append(markup.substr(i)); // no tag: a lone '<' in text
                break;
            }
            const std::string_view tag = markup.substr(i + 1, end - i - 1);
            const std::string name = TagName(tag);
            if ((name == "script" || name == "style") && !tag.starts_with('/') && !tag.ends_with('/')) {
                // A program or a style sheet, not text: all of it up to its closing tag is dropped.
                const size_t close = FindClosingTag(markup, end + 1, name);
                const size_t closeEnd = close == std::string_view::npos ? close : markup.find('>', close);
                i = closeEnd == std::string_view::npos ? markup.size() : closeEnd + 1;
                continue;
            }
            if (name == "br") {
                out += '\n';
            } else if (name == "p" || name == "div" || name == "li" || name == "blockquote" || name == "hr" ||
                       (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
                // A block opens or ends: a paragraph mark, once, between texts.
                while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
                    out.pop_back();
                }
                if (!out.empty() && !out.ends_with("</P>")) {
                    out += "</P>";
                }
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            if (const size_t used = DecodeEntity(markup.substr(i), out)) {
                i += used;
                continue;
            }
        }
        out += c;
        ++i;
    }
    while (out.ends_with("</P>")) {
        out.resize(out.size() - 4);
    }
    return out;
}

SourceReport ReadStarDict(const StarDictFiles &files, DictionaryBuilder &builder)
{
    SourceReport report;
    std::string_view ifo = files.Ifo;
    if (ifo.starts_with("\xEF\xBB\xBF")) {
        ifo.remove_prefix(3);
    }
    if (!ifo.starts_with(kIfoMagic)) {
        report.Ok = false;
        report.Problem = msg::kIfoNotStarDict;
        return report;
    }
    std::map<std::string, std::string> keys;
    for (size_t start = 0; start < ifo.size();) {
        const std::string_view line = NextLine(ifo, start);
        if (const size_t eq = line.find('='); eq != std::string_view::npos) {
            keys.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
        }
    }
    report.Name = FromUtf8(keys["bookname"]);
    const std::string types = keys["sametypesequence"];
    const bool wide = keys["idxoffsetbits"] == "64";
    if (wide && keys["version"] != "3.0.0") {
        report.Notes.emplace_back(msg::kWideOffsets);
    }
    const size_t numberBytes = wide ? 8 : 4;

    std::vector<Entry> entries;
    int64_t damaged = 0;
    std::string_view idx = files.Idx;
    while (!idx.empty()) {
        const size_t nul = idx.find('\0');
        if (nul == std::string_view::npos || idx.size() - nul - 1 < numberBytes + 4) {
            ++damaged; // an entry cut off at the end of the .idx
            break;
        }
        Entry entry;
        entry.Headword.assign(idx.substr(0, nul));
        entry.Offset = BigEndian(idx.substr(nul + 1, numberBytes));
        entry.Size = BigEndian(idx.substr(nul + 1 + numberBytes, 4));
        idx.remove_prefix(nul + 1 + numberBytes + 4);
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        report.Ok = false;
        report.Problem = msg::kIdxNoEntries;
        return report;
    }

    std::map<char, int64_t> dropped;
    int64_t notUtf8 = 0;
    int64_t explanationsNotUtf8 = 0;
    auto explain = [&](const Entry &entry) -> std::optional<std::string> {
        if (entry.Offset > files.Dict.size() || entry.Size > files.Dict.size() - entry.Offset) {
            return std::nullopt;
        }
        bool badText = false;
        auto explanation =
            Explanation(std::string_view(files.Dict).substr(entry.Offset, entry.Size), types, dropped, badText);
        explanationsNotUtf8 += explanation && badText ? 1 : 0;
        return explanation;
    };
    auto add = [&](std::string_view headword, const std::string &explanation) {
        bool ok = false;
        const std::string stored = FromUtf8(headword, &ok);
        notUtf8 += ok ? 0 : 1;
        builder.Add(stored, explanation);
    };
    for (const Entry &entry : entries) {
        if (auto explanation = explain(entry)) {
            add(entry.Headword, *explanation);
        } else {
            ++damaged;
        }
    }
    // Synonyms: each an entry of its own with the text of the entry it names.
    int64_t badSynonyms = 0;
    int64_t synonyms = 0;
    std::string_view syn = files.Syn;
    while (!syn.empty()) {
        const size_t nul = syn.find('\0');
        if (nul == std::string_view::npos || syn.size() - nul - 1 < 4) {
            ++badSynonyms;
            break;
        }
        const std::string_view word = syn.substr(0, nul);
        const uint64_t target = BigEndian(syn.substr(nul + 1, 4));
        syn.remove_prefix(nul + 5);
        std::optional<std::string> explanation;
        if (target < entries.size()) {
            explanation = explain(entries[static_cast<size_t>(target)]);
        }
        if (!explanation) {
            ++badSynonyms;
            continue;
        }
        add(word, *explanation);
        ++synonyms;
    }

    if (damaged > 0) {
        report.Notes.push_back(msg::StarDictDamagedEntries(damaged));
    }
    if (badSynonyms > 0) {
        report.Notes.push_back(msg::BadSynonyms(badSynonyms));
    }
    if (synonyms > 0) {
        report.Notes.push_back(msg::SynonymsAdded(synonyms));
    }
    if (notUtf8 > 0) {
        report.Notes.push_back(msg::HeadwordsNotUtf8(notUtf8));
    }
    if (explanationsNotUtf8 > 0) {
        report.Notes.push_back(msg::ExplanationsNotUtf8(explanationsNotUtf8));
    }
    for (const auto &[type, count] : dropped) {
        report.Notes.push_back(msg::DataLeftOut(count, type));
    }
    if (const auto declared = keys.find("wordcount");
        declared != keys.end() && declared->second != std::to_string(entries.size())) {
        report.Notes.push_back(msg::WordCountDiffers(declared->second, entries.size()));
    }
    return report;
}

SourceReport ReadStarDictFiles(const std::string &ifoPath, DictionaryBuilder &builder)
{
    SourceReport report;
    auto fail = [&](std::string problem) {
        report.Ok = false;
        report.Problem = std::move(problem);
        return report;
    };
    const std::string stem = ifoPath.substr(0, ifoPath.size() - 4); // without ".ifo"
    StarDictFiles files;
    if (!ReadWholeFile(ifoPath, files.Ifo, 1 << 20)) {
        return fail(std::string(msg::kIfoUnreadable));
    }
    auto readEither = [&](const std::string &plain, const std::string &packed, std::string &out,
                          size_t cap) -> std::optional<std::string> {
        const std::string packedName = packed.substr(packed.rfind('/') + 1);
        const PackedFileRead read = ReadPlainOrPacked(plain, packed, out, cap);
        switch (read.status) {
        case PackedFileRead::Status::Read:
            return std::nullopt;
        case PackedFileRead::Status::Missing:
            return msg::NeitherFileFound(plain.substr(plain.rfind('/') + 1), packedName);
        case PackedFileRead::Status::TooLarge:
            return msg::InflatesPastLimit(packedName, read.Limit);
        case PackedFileRead::Status::NotInflated:
            break;
        }
        return msg::NotWholeGzip(packedName, kMaxSourceBytes);
    };
    if (auto problem = readEither(stem + ".idx", stem + ".idx.gz", files.Idx, kMaxIdxBytes)) {
        return fail(*problem);
    }
    if (auto problem = readEither(stem + ".dict", stem + ".dict.dz", files.Dict, kMaxSourceBytes)) {
        return fail(*problem);
    }
    ReadWholeFile(stem + ".syn", files.Syn, kMaxSourceBytes); // left empty when there is none
    return ReadStarDict(files, builder);
}

} // namespace lexivo
