// SPDX-License-Identifier: MIT
// Dictionary descriptors and the catalogue: the INI form of a descriptor, finding the descriptors
// in the program folder, loading at most 20 of them into slots, writing the slots back, and the
// files of a new, empty dictionary.
#include "store/catalogue.h"

#include "store/fileutil.h"
#include "store/gbtext.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Section and key names match without letter case. Only single-byte characters are folded: the
// trailing byte of a two-byte character may be an ASCII letter and must be compared as it is.
bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    size_t i = 0;
    while (i < a.size()) {
        const size_t len = CharLength(a.data() + i, a.size() - i);
        if (len == 1) {
            if (FoldAscii(a[i]) != FoldAscii(b[i])) {
                return false;
            }
        } else if (a.substr(i, len) != b.substr(i, len)) {
            return false;
        }
        i += len;
    }
    return true;
}

// One line of an INI file, classified.
struct IniLine
{
    enum Kind
    {
        Other, // blank, comment, or anything else: kept, never matched
        Section,
        Key
    } kind = Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed
};

IniLine Classify(std::string_view line)
{
    IniLine result;
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') {
        return result;
    }
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close != std::string_view::npos) {
            result.kind = IniLine::Section;
            result.name = Trim(text.substr(1, close - 1));
        }
        return result;
    }
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        return result;
    }
    result.kind = IniLine::Key;
    result.name = Trim(text.substr(0, eq));
    result.value = Trim(text.substr(eq + 1));
    return result;
}

// A value is written so that reading gives it back: blanks around it or a pair of surrounding
// double quotes would be dropped on reading, so such a value is put in quotes. A line break
// cannot be held in a line and becomes a blank.
std::string EncodeValue(std::string_view value)
{
    std::string out(value);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    const bool needsQuotes = !out.empty() && (IsBlank(out.front()) || IsBlank(out.back()) ||
                                              (out.size() >= 2 && out.front() == '"' && out.back() == '"'));
    return needsQuotes ? "\"" + out + "\"" : out;
}

// What follows the last backslash, slash or colon of a path.
std::string FileNamePart(std::string_view path)
{
    const size_t pos = path.find_last_of("\\/:");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool EndsWithIni(std::string_view name)
{
    return name.size() >= 4 && NamesEqual(name.substr(name.size() - 4), ".ini");
}

// The number N of a descriptor the program named itself, "cd" + N + ".ini" (letters in any case);
// nullopt for any other name.
std::optional<uint64_t> OwnDescriptorNumber(std::string_view name)
{
    if (name.size() < 7 || !NamesEqual(name.substr(0, 2), "cd") || !EndsWithIni(std::string(name))) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(2, name.size() - 6);
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint64_t number = 0;
    for (const char c : digits) {
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    return number;
}

// The order of descriptors, and so of slots: names the program did not make first, ASCII letters
// compared without case and runs of digits as numbers (hy2 before hy10); then the program's own
// "cd" + N + ".ini" by N, so that a dictionary made later comes after every other and the numbers
// of those before it stay. Names equal that way keep a fixed order by their bytes.
bool DescriptorNameLess(const std::string &a, const std::string &b)
{
    const auto ownA = OwnDescriptorNumber(a), ownB = OwnDescriptorNumber(b);
    if (ownA.has_value() != ownB.has_value()) {
        return ownB.has_value();
    }
    if (ownA && *ownA != *ownB) {
        return *ownA < *ownB;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Two runs of digits: the one with fewer significant digits is smaller, else the first
            // digit that differs decides.
            const size_t startA = i, startB = j;
            while (i < a.size() && isDigit(a[i])) {
                ++i;
            }
            while (j < b.size() && isDigit(b[j])) {
                ++j;
            }
            std::string_view runA = std::string_view(a).substr(startA, i - startA);
            std::string_view runB = std::string_view(b).substr(startB, j - startB);
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size();
            }
            if (runA != runB) {
                return runA < runB;
            }
            continue;
        }
        const auto ca = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto cb = static_cast<unsigned char>(FoldAscii(b[j]));
        if (ca != cb) {
            return ca < cb;
        }
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) {
        return a.size() - i < b.size() - j;
    }
    return a < b;
}

// Any entry at all, a dangling link included, takes the name.
bool NameTaken(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates an empty file that must not exist yet. Returns 0, or the errno of the failure.
int CreateEmptyFile(const std::string &path)
{
    return OpenFile(path, O_WRONLY | O_CREAT | O_EXCL) ? 0 : errno;
}

} // namespace

// IniFile

bool IniFile::Load(const std::string &path)
{
    Lines.clear();
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return false;
    }
    Parse(text);
    return true;
}

void IniFile::Parse(std::string_view text)
{
    Lines.clear();
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        Lines.emplace_back(line);
        if (lf == std::string_view::npos) {
            break;
        }
        text.remove_prefix(lf + 1);
    }
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    bool inSection = false;
    for (const std::string &line : Lines) {
        const IniLine parsed = Classify(line);
        if (parsed.kind == IniLine::Section) {
            inSection = NamesEqual(parsed.name, section);
        } else if (parsed.kind == IniLine::Key && inSection && NamesEqual(parsed.name, key)) {
            std::string_view value = parsed.value;
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
    }
    return std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    return ParseProfileInteger(ReadString(section, key)).value_or(def);
}

bool IniFile::HasSection(std::string_view section) const
{
    return std::any_of(Lines.begin(), Lines.end(), [section](const std::string &line) {
        const IniLine parsed = Classify(line);
        return parsed.kind == IniLine::Section && NamesEqual(parsed.name, section);
    });
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string newLine = std::string(key) + "=" + EncodeValue(value);

    bool inSection = false;
    // Where the key goes when the section lacks it: after the last non-blank line of the first
    // section of that name, so that blank lines before the next section stay where they are.
    std::optional<size_t> insertAt;
    bool inFirstSection = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const IniLine parsed = Classify(Lines[i]);
        if (parsed.kind == IniLine::Section) {
            inSection = NamesEqual(parsed.name, section);
            inFirstSection = inSection && !insertAt;
            if (inFirstSection) {
                insertAt = i + 1;
            }
            continue;
        }
        if (inSection && parsed.kind == IniLine::Key && NamesEqual(parsed.name, key)) {
            Lines[i] = newLine;
            return;
        }
        if (inFirstSection && !Trim(Lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    if (insertAt) {
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), newLine);
        return;
    }
    if (!Lines.empty() && !Trim(Lines.back()).empty()) {
        Lines.emplace_back();
    }
    Lines.push_back("[" + std::string(section) + "]");
    Lines.push_back(newLine);
}

std::string IniFile::Text() const
{
    std::string text;
    for (const std::string &line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool IniFile::Save(const std::string &path) const
{
    return ReplaceFile(path, Text());
}

// Numbers

std::optional<int32_t> ParseProfileInteger(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // A number too large for 32 bits is held at the nearest limit rather than wrapped, so that a
    // non-zero number never reads as zero.
    int64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = std::min<int64_t>(value * base + digit, int64_t(INT32_MAX) + 1);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Paths

std::string NormaliseFolder(std::string_view folder)
{
    if (folder.empty()) {
        return "./"; // the current folder, never the root
    }
    const size_t last = folder.find_last_not_of('/');
    if (last == std::string_view::npos) {
        return "/";
    }
    return std::string(folder.substr(0, last + 1)) + "/";
}

std::optional<std::string> ResolveDataValue(std::string_view folder, std::string_view value)
{
    if (value.empty() || value.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string relative(value);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.front() == '/') {
        return std::nullopt;
    }
    const char first = FoldAscii(relative.front());
    if (relative.size() >= 2 && first >= 'a' && first <= 'z' && relative[1] == ':') {
        return std::nullopt;
    }
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        if (std::string_view(relative).substr(start, end - start) == "..") {
            return std::nullopt;
        }
        start = end + 1;
    }
    return NormaliseFolder(folder) + relative;
}

// Discovery and loading

std::vector<std::string> FindDescriptors(const std::string &folder)
{
    const std::string base = NormaliseFolder(folder);
    std::vector<std::string> names;
    DIR *dir = ::opendir(base.c_str());
    if (!dir) {
        return {};
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!EndsWithIni(name)) {
            continue;
        }
        // The folder's listing tells a regular file from most others; a link, or a file system
        // that does not say, is asked.
        struct stat st;
        if (entry->d_type != DT_REG && (::stat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
            continue;
        }
        names.push_back(name);
    }
    ::closedir(dir);

    std::sort(names.begin(), names.end(), DescriptorNameLess);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string &name : names) {
        paths.push_back(base + name);
    }
    return paths;
}

std::optional<DictionarySlot> ReadDescriptor(const std::string &folder, const std::string &path)
{
    IniFile ini;
    if (!ini.Load(path)) {
        return std::nullopt;
    }
    DictionarySlot slot;
    slot.DescriptorPath = path;
    slot.Name = ini.ReadString(kDescriptorSection, "NAME");
    slot.IndexValue = ini.ReadString(kDescriptorSection, "INDEXFILE");
    slot.TitleValue = ini.ReadString(kDescriptorSection, "TITLEFILE");
    slot.ContentValue = ini.ReadString(kDescriptorSection, "NRFILE");
    slot.Selected = ini.ReadInteger(kDescriptorSection, "SELECTED", 0) != 0;
    if (slot.Name.empty()) {
        return std::nullopt;
    }
    if (NamesEqual(ini.ReadString(kDescriptorSection, "FORMAT"), kMdictFormat)) {
        slot.IndexValue.clear();
        slot.TitleValue.clear();
        slot.ContentValue.clear();
        slot.MdictPath = ini.ReadString(kDescriptorSection, "MDXFILE");
        if (!slot.MdictPath.starts_with('/') || slot.MdictPath.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        return slot;
    }
    auto index = ResolveDataValue(folder, slot.IndexValue);
    auto title = ResolveDataValue(folder, slot.TitleValue);
    auto content = ResolveDataValue(folder, slot.ContentValue);
    if (!index || !title || !content) {
        return std::nullopt;
    }
    slot.IndexPath = std::move(*index);
    slot.TitlePath = std::move(*title);
    slot.ContentPath = std::move(*content);
    return slot;
}

std::vector<DictionarySlot> LoadCatalogue(const std::string &folder)
{
    std::vector<DictionarySlot> slots;
    for (const std::string &path : FindDescriptors(folder)) {
        if (slots.size() >= static_cast<size_t>(kMaxSlots)) {
            break;
        }
        if (auto slot = ReadDescriptor(folder, path)) {
            slots.push_back(std::move(*slot));
        }
    }
    return slots;
}

// Saving

bool SaveDescriptor(const DictionarySlot &slot)
{
    IniFile ini;
    // A descriptor that exists but cannot be read is not written: its other sections and keys
    // would be lost.
    if (FileExists(slot.DescriptorPath) && !ini.Load(slot.DescriptorPath)) {
        return false;
    }
    // A data-file value goes back as it was read, folders included; a slot made without one
    // falls back to the file name of its path.
    const auto value = [](const std::string &read, const std::string &path) {
        return read.empty() ? FileNamePart(path) : read;
    };
    ini.WriteString(kDescriptorSection, "NAME", slot.Name);
    if (slot.IsMdict()) {
        ini.WriteString(kDescriptorSection, "FORMAT", kMdictFormat);
        ini.WriteString(kDescriptorSection, "MDXFILE", slot.MdictPath);
        ini.WriteString(kDescriptorSection, "SELECTED", slot.Selected ? "1" : "0");
        return ini.Save(slot.DescriptorPath);
    }
    ini.WriteString(kDescriptorSection, "INDEXFILE", value(slot.IndexValue, slot.IndexPath));
    ini.WriteString(kDescriptorSection, "TITLEFILE", value(slot.TitleValue, slot.TitlePath));
    ini.WriteString(kDescriptorSection, "NRFILE", value(slot.ContentValue, slot.ContentPath));
    ini.WriteString(kDescriptorSection, "SELECTED", slot.Selected ? "1" : "0");
    return ini.Save(slot.DescriptorPath);
}

int SaveCatalogue(const std::vector<DictionarySlot> &slots)
{
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!SaveDescriptor(slots[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Creation

namespace {

// A new dictionary's number is above every number the program gave before, so that it comes
// after all the others (see DescriptorNameLess) and no dictionary's slot moves.
uint64_t FirstFreeNumber(const std::string &base, int32_t slotCount)
{
    uint64_t first = static_cast<uint64_t>(std::max(slotCount, 0)) + 1;
    for (const std::string &path : FindDescriptors(base)) {
        if (const auto own = OwnDescriptorNumber(std::string_view(path).substr(base.size()))) {
            first = std::max(first, *own + 1);
        }
    }
    return first;
}

} // namespace

DictionarySlot MdictSlot(const std::string &folder, int32_t slotCount, std::string_view name,
                         const std::string &mdxPath)
{
    const std::string base = NormaliseFolder(folder);
    DictionarySlot slot;
    slot.Name = std::string(name);
    slot.MdictPath = mdxPath;
    for (uint64_t n = FirstFreeNumber(base, slotCount);; ++n) {
        // The data-file names of the number stay free too: a dictionary made later never meets
        // files of its number.
        const std::string number = std::to_string(n);
        slot.DescriptorPath = base + "cd" + number + ".ini";
        if (!NameTaken(slot.DescriptorPath) && !NameTaken(base + "index.cd" + number) &&
            !NameTaken(base + "title.cd" + number) && !NameTaken(base + "nr.cd" + number)) {
            return slot;
        }
    }
}

DictionarySlot CreateDictionaryFiles(const std::string &folder, int32_t slotCount, std::string_view name)
{
    const std::string base = NormaliseFolder(folder);
    DictionarySlot slot;
    slot.Name = std::string(name);
    slot.Selected = false;

    for (uint64_t n = FirstFreeNumber(base, slotCount);; ++n) {
        const std::string number = std::to_string(n);
        slot.DescriptorPath = base + "cd" + number + ".ini";
        slot.IndexValue = "index.cd" + number;
        slot.TitleValue = "title.cd" + number;
        slot.ContentValue = "nr.cd" + number;
        slot.IndexPath = base + slot.IndexValue;
        slot.TitlePath = base + slot.TitleValue;
        slot.ContentPath = base + slot.ContentValue;
        if (NameTaken(slot.DescriptorPath) || NameTaken(slot.IndexPath) || NameTaken(slot.TitlePath) ||
            NameTaken(slot.ContentPath)) {
            continue;
        }
        // The files are created exclusively, so an existing file is never emptied. One that
        // appeared since the check above makes this number taken: the files made for it are
        // removed again and the next number is tried. Any other failure leaves that file missing
        // and the new dictionary's reader not open.
        std::vector<std::string> made;
        bool raced = false;
        for (const std::string *path : {&slot.IndexPath, &slot.TitlePath, &slot.ContentPath}) {
            const int error = CreateEmptyFile(*path);
            if (error == 0) {
                made.push_back(*path);
            } else if (error == EEXIST) {
                raced = true;
                break;
            }
        }
        if (!raced) {
            return slot;
        }
        for (const std::string &path : made) {
            ::unlink(path.c_str());
        }
    }
}

} // namespace lexivo
