// SPDX-License-Identifier: MIT
// The word tree a split walks (language/wordsplit.h), kept in the cache folder (derived.h) for
// each program folder, choice of dictionaries and folding, as "split-<hash>.tree":
//   the head        magic, sizes, the tree's default weight and the checksum of its nodes
//   the source      what the tree was built from, as text: for each dictionary its slot and the
//                   stamp of its files, the stamp of the word table, whether folded
//   the nodes       as WordTree lays them out, 16 bytes each, ready to be walked where they lie
// A tree is read only when its source is exactly the one given; a source, a size or a checksum
// that differs, or nodes that do not form a tree, mean: build it again. The file is read (never
// mapped: a file cut short by another program must not end the process) in one piece.
#pragma once

#include "language/wordsplit.h"
#include "store/fileutil.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

struct DictionaryPaths;

class StoredWordTree
{
public:
    /// Changes whenever what is built changes: older trees are then rebuilt.
    static constexpr uint32_t kBuilderVersion = 1;

    /// The source text of a tree: the dictionaries (slot and files) in slot order, the word
    /// table's path and whether the headwords are folded, stamped as they are now.
    static std::string Source(const std::vector<std::pair<int32_t, DictionaryPaths>> &dictionaries,
                              const std::string &wordTablePath, bool folded);
    /// Reads the tree written for exactly this source; nullptr when it is missing, stale or
    /// damaged in any way.
    static std::unique_ptr<StoredWordTree> Read(const std::string &path, std::string_view source);
    /// Writes a tree through a temporary file renamed into place; false when it could not.
    static bool Write(const std::string &path, std::string_view source, const WordTree &tree);

    const WordTree &Tree() const { return m_tree; }

private:
    StoredWordTree() = default;
    PageBuffer m_file; // the nodes of m_tree lie in it
    WordTree m_tree;
};

} // namespace lexivo
