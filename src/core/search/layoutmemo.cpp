// SPDX-License-Identifier: MIT
#include "search/layoutmemo.h"

#include "search/derived.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace lexivo {

namespace {

constexpr std::string_view kTag = "LEXIVO-LAYOUT-2 ";

// What a search reads of a memo at once: its line, the head and directory of the sorted
// headwords (about 4 KB for 50,000 headwords), often the block it wants.
constexpr size_t kFirstRead = size_t{1} << 14;

// The tag, both versions and the verdict on one line of fixed length; the sorted headwords of
// consecutive titles follow it.
std::string Line(const FileVersion &index, const FileVersion &title, bool consecutive)
{
    std::string line(kTag);
    char buffer[96];
    for (const FileVersion *file : {&index, &title}) {
        std::snprintf(buffer, sizeof buffer,
                      "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " ",
                      static_cast<uint64_t>(file->Identity.Device), static_cast<uint64_t>(file->Identity.Inode),
                      static_cast<uint64_t>(file->Identity.Size), static_cast<uint64_t>(file->ModifiedNs),
                      static_cast<uint64_t>(file->ChangedNs));
        line += buffer;
    }
    line += consecutive ? "1\n" : "0\n";
    return line;
}

std::string MemoPath(const std::string &indexPath)
{
    return DerivedPath(indexPath, "layout", "");
}

// One read, as far as the file goes: a short count is its end.
int64_t ReadOnce(int fd, char *out, size_t size, int64_t offset)
{
    ssize_t got = 0;
    do {
        got = ::pread(fd, out, size, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

std::optional<LayoutVerdict> CachedLayoutMemo::Recall(const std::string &indexPath, const FileVersion &index,
                                                      const FileVersion &title)
{
    const std::string expected = Line(index, title, true);
    auto file = std::make_shared<FileDescriptor>(OpenFile(MemoPath(indexPath), O_RDONLY));
    if (!*file) {
        return std::nullopt;
    }
    // One buffer for every memo a thread reads: fresh memory for each of twenty dictionaries
    // cost page faults and its zeroing.
    static thread_local std::string kept;
    kept.resize(kFirstRead);
    const int64_t got = ReadOnce(file->Get(), kept.data(), kept.size(), 0);
    if (got < static_cast<int64_t>(expected.size())) {
        return std::nullopt; // short or unreadable: not this memo
    }
    kept.resize(static_cast<size_t>(got));
    const size_t verdict = expected.size() - 2;
    if (kept.compare(0, verdict, expected, 0, verdict) != 0 || kept[verdict + 1] != '\n' ||
        (kept[verdict] != '0' && kept[verdict] != '1')) {
        return std::nullopt;
    }
    if (kept[verdict] == '0') {
        if (kept.size() != expected.size()) {
            return std::nullopt; // nothing may follow
        }
        return LayoutVerdict{false, nullptr};
    }
    // Consecutive titles: their sorted headwords follow, where they were kept, whole in their
    // head and directory.
    if (kept.size() == expected.size()) {
        return LayoutVerdict{true, nullptr};
    }
    const auto base = static_cast<int64_t>(expected.size());
    SortedHeadwords::Source source = [file, base](char *out, size_t size, uint64_t offset) {
        return ReadAt(file->Get(), out, size, base + static_cast<int64_t>(offset));
    };
    std::unique_ptr<SortedHeadwords> sorted =
        SortedHeadwords::Open(std::string_view(kept).substr(expected.size()), std::move(source));
    if (!sorted) {
        return std::nullopt;
    }
    return LayoutVerdict{true, std::move(sorted)};
}

void CachedLayoutMemo::Remember(const std::string &indexPath, const FileVersion &index, const FileVersion &title,
                                bool consecutive, std::string_view titles)
{
    if (PrepareDerivedFolder(DerivedFolder()) != DerivedFolderState::Usable) {
        return; // checked again by the next process
    }
    SweepDerivedFolderOnce();
    std::string memo = Line(index, title, consecutive);
    if (consecutive && m_keepSorted) {
        const std::string sorted = SortedHeadwords::Build(titles, static_cast<int32_t>(CountNuls(titles)));
        if (sorted.empty()) {
            return; // not as consecutive as said: nothing kept, checked again by the next search
        }
        memo += sorted;
    }
    ReplaceFile(MemoPath(indexPath), memo, LinkPolicy::Replace);
}

CachedLayoutMemo *ProcessLayoutMemo()
{
    static CachedLayoutMemo memo;
    return &memo;
}

} // namespace lexivo
