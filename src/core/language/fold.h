// SPDX-License-Identifier: MIT
// Traditional characters folded to simplified ("简繁通查"), on stored GB18030 text.
//
// The mapping is OpenCC's "t2s" (phrases first, then single characters), so 頭髮 folds to 头发 and
// 後來 to 后来. Folding is applied the same way to a query and to every headword; the headwords
// are folded once, when their derived index is built (headwordindex.h), never at search time.
// Only text holding a character or a phrase that t2s's tables change goes through OpenCC: any
// other text comes out of it unchanged anyway, and most headwords are such text, so a dictionary
// folds in a fraction of the time a conversion of every headword would take. Those keys are
// gathered from the tables at their first use: folding one query needs only the conversion.
//
// What the tables change can also be kept in a file of the user's cache folder (the caller names
// it), with the stamps (device, inode, size, modification and change time) of OpenCC's files the
// conversion reads (t2s.json and the dictionaries it names) and of the OpenCC module, a format tag
// and a checksum. A folder whose file matches the files as they are now takes the keys from it and
// loads OpenCC only for a text that may change: a query with nothing to fold costs no OpenCC. Any
// other file (missing, stale, cut, damaged) is never trusted: the keys come from OpenCC and the
// file is written anew.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lexivo {

class TraditionalFolder
{
public:
    /// The folder of this process, opened on first use (OpenCC loads its tables in a few
    /// milliseconds); nullptr when OpenCC's t2s configuration cannot be loaded. The first call
    /// opens it, with the file of kept tables it names (none when empty): later calls get that
    /// folder whatever they name.
    static TraditionalFolder *Shared(const std::string &tablesFile = {});
    /// A folder of its own over an OpenCC configuration (a path), its tables kept in tablesFile
    /// (none when empty): taken from it when it matches the files as they are now, else gathered
    /// from OpenCC and written there. nullptr when OpenCC or the configuration cannot be loaded,
    /// whatever the file says.
    static std::unique_ptr<TraditionalFolder> Open(const std::string &config, const std::string &tablesFile);
    /// The t2s configuration OpenCC reads: one in the working folder, else its own (a path).
    static std::string DefaultConfig();

    ~TraditionalFolder();
    TraditionalFolder(const TraditionalFolder &) = delete;
    TraditionalFolder &operator=(const TraditionalFolder &) = delete;

    /// One text folded. Bytes that are not GB18030 stay as they are. Converted at once: the keys
    /// of the tables are gathered only when the conversion changed something. With kept tables,
    /// only a text that may change is converted.
    std::string Fold(std::string_view stored) const;
    /// Many texts folded in one conversion (the headwords of a dictionary); the same answers as
    /// Fold on each, in the same order.
    std::vector<std::string> FoldAll(const std::vector<std::string_view> &stored) const;

    /// True when the text holds a character or a phrase that t2s changes: only such text can
    /// change when folded.
    bool MayChange(std::string_view stored) const;

    /// One character (UTF-8) folded by t2s's table of characters alone, the phrases aside: how
    /// the full-text search folds, character by character. Any other character as it is.
    std::string FoldCharacter(std::string_view utf8) const;
    /// Every character (UTF-8) that FoldCharacter turns into the given one, that one first.
    std::vector<std::string> CharacterVariants(std::string_view foldedUtf8) const;

private:
    struct Converter;
    struct Tables;          // what the tables change, gathered once (Keys)
    struct CharacterTables; // their single characters (Characters)
    explicit TraditionalFolder(std::unique_ptr<Converter> converter);
    std::string Convert(std::string_view stored) const;
    const Tables &Keys() const;
    const CharacterTables &Characters() const;
    // Every change OpenCC's tables make, as "key\0folded\0" (UTF-8), in their order.
    std::string GatherChanges() const;
    static std::string KeyTextOf(std::string_view changes);
    static std::unique_ptr<Tables> TablesOf(std::string keyText);
    std::unique_ptr<Converter> m_converter;
    // Taken from a kept file: OpenCC is loaded only for a text that may change.
    bool m_tablesKept = false;
    mutable std::once_flag m_tablesGathered;
    mutable std::unique_ptr<Tables> m_tables;
    mutable std::string m_changes; // GatherChanges, with the tables
    mutable std::once_flag m_charactersGathered;
    mutable std::unique_ptr<CharacterTables> m_characters;
};

} // namespace lexivo
