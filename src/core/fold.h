// SPDX-License-Identifier: MIT
// Traditional characters folded to simplified ("简繁通查"), on stored GB18030 text.
//
// The mapping is OpenCC's "t2s" (phrases first, then single characters), so 頭髮 folds to 头发 and
// 後來 to 后来. Folding is applied the same way to a query and to every headword; the headwords
// are folded once, when their derived index is built (headwordindex.h), never at search time.
// Text that cannot change (ASCII) is returned as it is without a conversion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

class TraditionalFolder
{
public:
    /// The folder of this process, opened on first use (OpenCC loads its tables in a few
    /// milliseconds); nullptr when OpenCC's t2s configuration cannot be loaded.
    static TraditionalFolder *Shared();

    ~TraditionalFolder();
    TraditionalFolder(const TraditionalFolder &) = delete;
    TraditionalFolder &operator=(const TraditionalFolder &) = delete;

    /// One text folded. Bytes that are not GB18030 stay as they are.
    std::string Fold(std::string_view stored) const;
    /// Many texts folded in one conversion (the headwords of a dictionary); the same answers as
    /// Fold on each, in the same order.
    std::vector<std::string> FoldAll(const std::vector<std::string_view> &stored) const;

private:
    explicit TraditionalFolder(void *converter) : m_converter(converter) {}
    std::string ConvertUtf8(std::string_view utf8) const;
    void *m_converter; // opencc_t
};

} // namespace lexivo
