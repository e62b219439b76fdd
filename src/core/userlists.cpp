// SPDX-License-Identifier: MIT
// The search history and the favourite headwords: two small line files in the program folder,
// read and written as stored bytes.
#include "userlists.h"

#include "catalogue.h"
#include "fileutil.h"

#include <algorithm>
#include <cerrno>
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

// Writes all of data at the file's end, or nothing of it: a failed write cuts the file back to
// the length it had, so no half line stays behind.
bool AppendAll(int fd, off_t oldSize, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            (void)::ftruncate(fd, oldSize);
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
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
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            return HistoryLoad::Failed;
        }
        ::close(fd);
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
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        canRead = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    }
    if (fd < 0) {
        return false;
    }
    // Only a regular file keeps what is written (a named pipe would swallow it, or wait).
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    // A last line without its line end (the file was edited by hand) is ended first, so that the
    // new headword gets a line of its own instead of joining that one.
    if (canRead && st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r') {
            data = "\r\n";
        }
    }
    data += headword;
    data += "\r\n";
    const bool written = AppendAll(fd, st.st_size, data);
    const bool closed = ::close(fd) == 0;
    return written && closed;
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
