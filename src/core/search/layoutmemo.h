// SPDX-License-Identifier: MIT
// The layout verdicts of dictionaries' title files kept in the cache folder, one file per
// dictionary ("layout-<hash>"): a search process reads it instead of reading the index and
// checking the layout again. A verdict is used only for the very versions of the index and title
// files it names (device, inode, size, modification and change time); any other version is
// checked afresh and its verdict written over the old one. The verdict of consecutive titles is
// followed by their headwords sorted (store/sortedheadwords.h); a memo whose sorted headwords are
// damaged in their head or directory is no memo, and one whose block a search finds damaged is
// made again by that search.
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
};

/// The process's memo over the cache folder (which it makes when it writes; a folder that cannot
/// be used keeps nothing).
LayoutMemo *ProcessLayoutMemo();

} // namespace lexivo
