// SPDX-License-Identifier: MIT
#include "search/layoutmemo.h"

#include "search/derived.h"

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>

namespace lexivo {

namespace {

constexpr std::string_view kTag = "LEXIVO-LAYOUT-1 ";

// The tag, both versions and the verdict on one line of fixed length.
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

} // namespace

std::optional<bool> CachedLayoutMemo::Recall(const std::string &indexPath, const FileVersion &index,
                                             const FileVersion &title)
{
    const std::string expected = Line(index, title, true);
    const FileDescriptor file = OpenFile(MemoPath(indexPath), O_RDONLY);
    if (!file) {
        return std::nullopt;
    }
    std::string kept(expected.size() + 1, '\0');
    if (ReadAt(file.Get(), kept.data(), kept.size(), 0) != static_cast<int64_t>(expected.size())) {
        return std::nullopt; // short, long or unreadable: not this memo
    }
    kept.resize(expected.size());
    const size_t verdict = expected.size() - 2;
    if (kept.compare(0, verdict, expected, 0, verdict) != 0 || kept.back() != '\n' ||
        (kept[verdict] != '0' && kept[verdict] != '1')) {
        return std::nullopt;
    }
    return kept[verdict] == '1';
}

void CachedLayoutMemo::Remember(const std::string &indexPath, const FileVersion &index, const FileVersion &title,
                                bool consecutive)
{
    if (PrepareDerivedFolder(DerivedFolder()) != DerivedFolderState::Usable) {
        return; // checked again by the next process
    }
    SweepDerivedFolderOnce();
    ReplaceFile(MemoPath(indexPath), Line(index, title, consecutive), LinkPolicy::Replace);
}

LayoutMemo *ProcessLayoutMemo()
{
    static CachedLayoutMemo memo;
    return &memo;
}

} // namespace lexivo
