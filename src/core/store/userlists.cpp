// SPDX-License-Identifier: MIT
// The search history and the favourite headwords: two small line files in the program folder,
// read and written as stored bytes.
#include "store/userlists.h"

#include "store/catalogue.h"
#include "store/fileutil.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivo {

namespace {

std::string HistoryPath(const std::string &folder)
{
    return NormaliseFolder(folder) + std::string(kHistoryFile);
}

std::string FavouritesPath(const std::string &folder)
{
    return NormaliseFolder(folder) + std::string(kFavouritesFile);
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    // No line of either file ever holds a NUL (headwords and queries cannot), so a NUL is damage:
    // it is left out, and the text after it is read as if it were not there.
    std::string withoutNul;
    if (text.find('\0') != std::string_view::npos) {
        withoutNul.assign(text);
        std::erase(withoutNul, '\0');
        text = withoutNul;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

// History

HistoryLoad LoadHistory(const std::string &folder, int32_t capacity, std::vector<std::string> &items)
{
    items.clear();
    const std::string path = HistoryPath(folder);
    if (!FileExists(path)) {
        // Created without truncation: should the file have appeared meanwhile, it is kept.
        if (!OpenFile(path, O_WRONLY | O_CREAT)) {
            return HistoryLoad::Failed;
        }
        return HistoryLoad::Created;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return HistoryLoad::Failed;
    }
    items = SplitLines(text);
    const size_t keep = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    if (items.size() > keep) {
        items.resize(keep);
    }
    return HistoryLoad::Loaded;
}

bool AddToHistory(std::vector<std::string> &items, std::string_view query, int32_t capacity)
{
    // A capacity of 0 means that no history is kept. Adding the query anyway would let the list
    // grow without bound for the rest of the run, only to be trimmed to nothing at the next start;
    // writing it would put queries into the file that the user asked not to keep.
    if (capacity <= 0) {
        return false;
    }
    if (std::find(items.begin(), items.end(), query) != items.end()) {
        return false;
    }
    // At the capacity this drops the oldest item; a list longer than the capacity (the options
    // dialog may have lowered it) loses the item at the capacity's position and keeps its length.
    if (items.size() >= static_cast<size_t>(capacity)) {
        items.erase(items.begin() + (capacity - 1));
    }
    items.insert(items.begin(), std::string(query));
    return true;
}

bool SaveHistory(const std::string &folder, const std::vector<std::string> &items)
{
    return ReplaceFile(HistoryPath(folder), JoinLines(items));
}

// Favourites

bool AppendFavourite(const std::string &folder, std::string_view headword)
{
    const std::string path = FavouritesPath(folder);
    // Read access is wanted only to look at the last byte; a file that may be written but not
    // read is still appended to.
    bool canRead = true;
    FileDescriptor file = OpenFile(path, O_RDWR | O_CREAT | O_APPEND);
    if (!file) {
        canRead = false;
        file = OpenFile(path, O_WRONLY | O_CREAT | O_APPEND);
    }
    // Only a regular file keeps what is written (a named pipe would swallow it, or wait).
    int64_t size = 0;
    if (!file || !IsRegularFile(file.Get(), &size)) {
        return false;
    }
    std::string data;
    // A last line without its line end (the file was edited by hand) is ended first, so that the
    // new headword gets a line of its own instead of joining that one. NULs at the end count for
    // nothing, as they do when the file is read.
    if (canRead && size > 0) {
        std::string tail(static_cast<size_t>(std::min<int64_t>(size, 4096)), '\0');
        int64_t end = size;
        char last = '\0';
        while (last == '\0' && end > 0) {
            const int64_t take = std::min<int64_t>(end, static_cast<int64_t>(tail.size()));
            if (ReadAt(file.Get(), tail.data(), static_cast<size_t>(take), end - take) != take) {
                break;
            }
            const size_t found = std::string_view(tail.data(), static_cast<size_t>(take)).find_last_not_of('\0');
            if (found != std::string_view::npos) {
                last = tail[found];
            }
            end -= take;
        }
        if (last != '\0' && last != '\n' && last != '\r') {
            data = "\r\n";
        }
    }
    data += headword;
    data += "\r\n";
    // All of it or nothing: a failed write cuts the file back, so no half line stays behind.
    if (!WriteAll(file.Get(), data)) {
        [[maybe_unused]] const int cut = ::ftruncate(file.Get(), static_cast<off_t>(size));
        return false;
    }
    return file.Close();
}

std::vector<std::string> LoadFavourites(const std::string &folder)
{
    std::string text;
    if (!ReadWholeFile(FavouritesPath(folder), text)) {
        return {};
    }
    return SplitLines(text);
}

} // namespace lexivo
