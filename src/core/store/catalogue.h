// SPDX-License-Identifier: MIT
// Dictionary descriptors and the catalogue.
//
// Each dictionary is described by an INI file in the program folder with a section "Sumara":
//   NAME=display name (stored GBK bytes)
//   INDEXFILE=, TITLEFILE=, NRFILE=  the data files, relative to the program folder
//   SELECTED=  the tick: decimal, or hex after 0x; any non-zero number is ticked
// Section and key names are matched without case; other sections and keys are kept on writing.
// A data-file value that is absolute or climbs out of the program folder makes the descriptor
// unacceptable, like an empty one; backslashes written on Windows separate folders.
//
// A dictionary of another program read in place (an MDict .mdx) has, in the same section,
//   NAME=, SELECTED= as above
//   FORMAT=MDict    what it is (letters in any case)
//   MDXFILE=        the absolute path of its .mdx, where the user keeps it
// and no data-file keys: a program that knows only the three data files skips it as it skips any
// descriptor without them. A descriptor with FORMAT=MDict is read by these keys alone (data-file
// keys in it are ignored); one whose MDXFILE is empty or not absolute is not acceptable. Every
// other descriptor is read as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

inline constexpr int32_t kMaxSlots = 20;
inline constexpr std::string_view kDescriptorSection = "Sumara";

/// An INI file held as its lines, so that writing a key keeps everything else.
class IniFile
{
public:
    /// Reads a file; a missing or unreadable file reads as empty. Returns false when it could
    /// not be read (missing included).
    bool Load(const std::string &path);
    /// Parses text (CR LF or LF lines).
    void Parse(std::string_view text);

    /// Value of a key (blanks around it removed, one pair of surrounding double quotes dropped),
    /// or def when the key is missing. Lines starting with ';' are comments. When a name occurs
    /// twice, the first in file order counts.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    /// Integer as ParseProfileInteger reads it; def when the key is missing or is no number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool HasSection(std::string_view section) const;

    /// Replaces the key in place, or appends it after the last non-blank line of its section, or
    /// appends the section. A value that reading would change (blanks around it, surrounding
    /// quotes) is written in quotes; a line break in it becomes a blank.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    /// The file's text, lines ending in CR LF.
    std::string Text() const;
    /// Writes the text through a temporary file renamed over path. False on any failure, with
    /// the old file left as it was.
    bool Save(const std::string &path) const;

private:
    std::vector<std::string> Lines;
};

/// Parses an integer as a descriptor's SELECTED is read: optional sign, then decimal digits or
/// "0x"/"0X" and hex digits, nothing else. nullopt when the text is no number. A number beyond
/// 32 bits is held at INT32_MIN or INT32_MAX, so a non-zero number never reads as 0.
std::optional<int32_t> ParseProfileInteger(std::string_view text);

struct DictionarySlot
{
    std::string Name;           // display name, stored bytes
    std::string DescriptorPath; // full path of the descriptor
    std::string IndexPath;      // full paths of the data files
    std::string TitlePath;
    std::string ContentPath;
    bool Selected = false;
    // The data-file values as read (or as given at creation), written back unchanged.
    std::string IndexValue;
    std::string TitleValue;
    std::string ContentValue;
    /// An MDict dictionary read in place: the absolute path of its .mdx; empty for a dictionary
    /// of the three data files (whose paths are then the ones above; an MDict slot has none).
    std::string MdictPath;
    bool IsMdict() const { return !MdictPath.empty(); }
};

inline constexpr std::string_view kMdictFormat = "MDict";

/// Makes a program-folder path: the folder with exactly one trailing '/'; "" gives "./".
std::string NormaliseFolder(std::string_view folder);

/// Turns a descriptor value into a path inside the program folder; nullopt when it is empty,
/// absolute, has a drive letter or climbs out with "..". Backslashes become '/'.
std::optional<std::string> ResolveDataValue(std::string_view folder, std::string_view value);

/// Paths of the candidate descriptors ("*.ini", regular files) in the folder, in slot order, the
/// same at every start: names the program did not make, by name (ASCII letters compared without
/// case, runs of digits as numbers: hy2 before hy10); then the program's own "cdN.ini" by N, so a
/// dictionary made later comes after all the others and no other dictionary's number moves.
std::vector<std::string> FindDescriptors(const std::string &folder);

/// Reads one descriptor; nullopt when it is not acceptable.
std::optional<DictionarySlot> ReadDescriptor(const std::string &folder, const std::string &path);

/// Fills at most 20 slots from the folder's acceptable descriptors, in FindDescriptors order.
std::vector<DictionarySlot> LoadCatalogue(const std::string &folder);

/// Writes one slot's keys to its descriptor, keeping everything else in the file; a missing
/// descriptor is created. The data-file values go back as read (IndexValue...), or as the file
/// name of the path when a value is empty. False when the file exists but cannot be read (it is
/// then left alone) or cannot be replaced.
bool SaveDescriptor(const DictionarySlot &slot);

/// Writes every slot's descriptor in order. Returns the index of the first slot whose
/// descriptor could not be written (the later ones are not written), or -1.
int SaveCatalogue(const std::vector<DictionarySlot> &slots);

/// Creates the three empty data files of a new dictionary for slot number slotCount (0-based):
/// the number N is slotCount + 1, or above the highest N of a "cdN.ini" in the folder when that is
/// higher, or the next number above either whose descriptor "cdN.ini" and
/// data files "index.cdN", "title.cdN", "nr.cdN" are all absent, so no existing file is ever
/// emptied or taken over. The descriptor itself is left to SaveCatalogue. A data file that cannot
/// be created is left missing (the reader then is not open).
DictionarySlot CreateDictionaryFiles(const std::string &folder, int32_t slotCount, std::string_view name);

/// The slot of an MDict dictionary to add as slot number slotCount: its descriptor "cdN.ini" gets
/// the next free number, as CreateDictionaryFiles chooses it; nothing is written here.
DictionarySlot MdictSlot(const std::string &folder, int32_t slotCount, std::string_view name,
                         const std::string &mdxPath);

} // namespace lexivo
