// SPDX-License-Identifier: MIT
// The layout verdicts of dictionaries' title files kept in the cache folder, one file per
// dictionary ("layout-<hash>"): a search process reads it instead of reading the index and
// checking the layout again. A verdict is used only for the very versions of the index and title
// files it names (device, inode, size, modification and change time); any other version is
// checked afresh and its verdict written over the old one. The verdict of consecutive titles is
// followed by their headwords sorted (store/sortedheadwords.h), where the memo keeps them; a memo
// whose sorted headwords are damaged in their head or directory is no memo, and one whose block a
// search finds damaged is made again by that search.
#pragma once

#include "store/dictionaryreader.h"

namespace lexivo {

class CachedLayoutMemo final : public LayoutMemo
{
public:
    std::optional<LayoutVerdict> Recall(const std::string &indexPath, const FileVersion &index,
                                        const FileVersion &title) override;
    void Remember(const std::string &indexPath, const FileVersion &index, const FileVersion &title, bool consecutive,
                  std::string_view titles) override;
    bool KeepsSorted() const override { return m_keepSorted; }
    /// Whether to make the sorted headwords (kept by default). Making them costs about 0.3 s of
    /// CPU for 1,000,000 headwords, once per version of the files; they serve a process that
    /// searches each dictionary once (lexivo-cli), not the window, whose readers keep their titles.
    void KeepSortedHeadwords(bool keep) { m_keepSorted = keep; }

private:
    bool m_keepSorted = true;
};

/// The process's memo over the cache folder (which it makes when it writes; a folder that cannot
/// be used keeps nothing).
CachedLayoutMemo *ProcessLayoutMemo();

} // namespace lexivo
