// SPDX-License-Identifier: MIT
// The search history ("history.txt") and the favourite headwords ("ReUse.txt"), both in the
// program folder: stored bytes, one item a line, each line ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

inline constexpr std::string_view kHistoryFile = "history.txt";
inline constexpr std::string_view kFavouritesFile = "ReUse.txt";

/// Splits text into lines: a line ends at CR LF, a lone CR or a lone LF; a last line without a line
/// end counts; a final line end adds no empty line. NUL bytes are left out (no item ever holds
/// one): the text around them is read as if they were not there.
std::vector<std::string> SplitLines(std::string_view text);

/// Joins items, each followed by CR LF.
std::string JoinLines(const std::vector<std::string> &items);

enum class HistoryLoad
{
    Loaded,  // read (an empty file counts)
    Created, // missing: created empty
    Failed   // missing and cannot be created, or cannot be read: the list is empty
};

/// Reads history.txt, creating it empty when missing, and keeps the first `capacity` lines
/// (a negative capacity keeps none). The file itself is not rewritten.
HistoryLoad LoadHistory(const std::string &folder, int32_t capacity, std::vector<std::string> &items);

/// Adds a query to the top of the list, as the search does at its end. Returns false (nothing
/// changes) when an equal item is already there, or when the capacity is 0 or less (no history
/// is kept). At or over capacity the item at position `capacity` (counted from 1) is removed
/// first, so a list longer than the capacity keeps its length.
bool AddToHistory(std::vector<std::string> &items, std::string_view query, int32_t capacity);

/// Replaces history.txt with the list. False when it could not be written; the old file then
/// stays as it was.
bool SaveHistory(const std::string &folder, const std::vector<std::string> &items);

/// Appends a headword as one line of ReUse.txt, creating the file when missing. A last line
/// without its line end (NULs after it not counted) is ended first. False when the file cannot be
/// opened or written; a failed write leaves the file as it was.
bool AppendFavourite(const std::string &folder, std::string_view headword);

/// The lines of ReUse.txt; empty when it is missing.
std::vector<std::string> LoadFavourites(const std::string &folder);

} // namespace lexivo
