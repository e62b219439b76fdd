// SPDX-License-Identifier: MIT
// What the tests of splitting text share: stored text from UTF-8, and the texts of the pieces.
#pragma once

#include "language/wordsplit.h"
#include "store/encoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace lexivo::test {

inline std::string Gb(std::string_view utf8)
{
    return FromUtf8(utf8);
}

/// The pieces' texts, separators left out unless asked for.
inline std::vector<std::string> Texts(const std::vector<SplitPiece> &pieces, bool withSeparators = false)
{
    std::vector<std::string> texts;
    for (const auto &piece : pieces) {
        if (withSeparators || piece.PieceKind != SplitPiece::Kind::Separator) {
            texts.push_back(piece.Text);
        }
    }
    return texts;
}

} // namespace lexivo::test
