// SPDX-License-Identifier: MIT
// Splitting Chinese text into words, for reading a pasted sentence word by word.
//
// Each run of Chinese characters is divided along the most probable path through the words that
// may occur in it: every headword of the dictionaries being read that occurs in the run, and
// every single character. A word's weight is its frequency in the word table (made by the data
// build from a general word list; see docs/data-files.md), or that of a word seen once for a
// headword the list does not hold. A run that is itself a headword comes back whole (see
// docs/splitting.md). Latin letters and digits stay whole runs; punctuation and blanks separate.
// Look-ups use the stored GB18030 form of the characters (folded from traditional to simplified
// when asked); the pieces keep the characters of the text as written.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The word table in the program folder: one word a line, GB18030, "word" TAB "frequency" LF.
inline constexpr std::string_view kWordTableFile = "wordfreq.txt";

class WordTable
{
public:
    enum class LoadStatus
    {
        Loaded,
        Missing, // no table: every word weighs the default
        Damaged, // a line that is not "word TAB number": nothing of the file is used
    };

    /// Reads the table; on anything but Loaded the table is empty.
    LoadStatus Load(const std::string &path);
    /// Adds a word (tests and tables built in memory).
    void Add(std::string_view word, uint32_t frequency);

    /// The natural logarithm of the word's share of all listed occurrences; nullopt when the
    /// word is not listed.
    std::optional<double> LogWeight(std::string_view word) const;
    /// The weight of a word the table does not list: that of a word seen once (the count of all
    /// occurrences taken as at least a million, so that a small or missing table still favours
    /// fewer words).
    double DefaultLogWeight() const;
    /// The word's place when the table is ordered by count, most frequent first (1: the most
    /// frequent; words of the same count share the place of the first of them); nullopt when the
    /// word is not listed.
    std::optional<size_t> Rank(std::string_view word) const;
    /// The word's count in the table; nullopt when the word is not listed.
    std::optional<uint32_t> Frequency(std::string_view word) const;
    /// Calls visit(word, count) for every listed word, in byte order.
    void ForEachWord(const std::function<void(std::string_view word, uint32_t frequency)> &visit) const;
    size_t Size() const { return m_list.size(); }

private:
    struct Word
    {
        std::string_view Text; // into m_words or m_added
        uint32_t Frequency;
    };
    void Sort();
    void IndexByFirstBytes();
    const Word *Find(std::string_view word) const;

    std::string m_words;                // the table's text: the words below point into it
    std::deque<std::string> m_added;    // words added one by one; a deque never moves them
    std::vector<Word> m_list;           // sorted by bytes, each word once
    std::vector<uint32_t> m_firstBytes; // where the words of each first two bytes begin (2^16 + 1)
    double m_total = 0;
};

struct SplitPiece
{
    enum class Kind
    {
        Chinese,  // a word (or single character) of a Chinese run
        Latin,    // a run of Latin letters (with digits inside it)
        Number,   // a run of digits
        Separator // punctuation and blanks
    };
    Kind PieceKind = Kind::Separator;
    std::string Text; // UTF-8, as written
    std::string Key;  // the stored GB18030 form looked up (folded when asked); empty for separators
    size_t Start = 0; // byte offset of Text in the UTF-8 input
};

/// Whether a stored GB18030 text is a headword of the dictionaries being read.
using HeadwordTest = std::function<bool(std::string_view key)>;
/// The look-up form of one character given as GB18030 bytes (traditional to simplified), or the
/// character itself.
using CharacterFold = std::function<std::string(std::string_view character)>;

/// The longest word tried, in characters.
inline constexpr size_t kLongestWord = 16;

/// The words a text is split over, as a tree of their stored characters: from each place of a
/// run the words beginning there are found a character at a time, and the walk stops where no
/// word goes on. A node is one text (the characters on the way to it, a character packed
/// big-endian as CharLength divides stored bytes) with the slots holding it as a headword (a bit
/// each, 0: none) and its count in the word table (0: not listed). It holds every headword of the
/// dictionaries being read (case and traditional characters folded as the look-ups fold them) and
/// every single character the word table lists: all a split looks up.
class WordTree
{
public:
    struct Node
    {
        uint32_t Label = 0;      // the last character of the node's text; 0 for the root
        uint32_t FirstChild = 0; // the children are the nodes [FirstChild, next node's FirstChild)
        uint32_t Holders = 0;
        uint32_t Frequency = 0;
    };
    static_assert(sizeof(Node) == 16);
    static constexpr uint32_t kRoot = 0;
    static constexpr uint32_t kNone = UINT32_MAX;

    WordTree() = default;
    WordTree(WordTree &&) noexcept = default;
    WordTree &operator=(WordTree &&) noexcept = default;
    WordTree(const WordTree &) = delete;
    WordTree &operator=(const WordTree &) = delete;
    /// The tree of the headwords (stored text, each with the slots holding it; in any order, each
    /// once) and the single characters of the word table, weighed by that table.
    static WordTree Build(const std::vector<std::pair<std::string_view, uint32_t>> &headwords, const WordTable &words);
    /// A tree over nodes laid out as Nodes() gives them (node count + 1 of them: the last one only
    /// ends the children of the one before), kept where they are; nullopt when they do not form
    /// a tree (a child before its parent, children out of order or outside the nodes).
    static std::optional<WordTree> View(const Node *nodes, size_t count, double defaultLogWeight);

    /// The child of node for the packed character label; kNone when there is none.
    uint32_t Child(uint32_t node, uint32_t label) const;
    /// The node of a stored text (walked from the root); kNone when no word begins with it.
    uint32_t Find(std::string_view stored) const;
    /// From node along every character of stored text; kNone when the walk ends on the way.
    uint32_t Walk(uint32_t node, std::string_view stored) const;
    uint32_t Holders(uint32_t node) const { return node == kNone ? 0 : m_nodes[node].Holders; }
    /// The word table's weight of the node's text, as WordTable::LogWeight gives it, or the
    /// default weight when the table does not list it.
    double LogWeight(uint32_t node) const;
    double DefaultLogWeight() const { return m_default; }

    /// The nodes as stored: NodeCount() + 1 of them.
    const Node *Nodes() const { return m_nodes; }
    size_t NodeCount() const { return m_count; }

private:
    void IndexRoot();

    std::vector<Node> m_own; // a tree built here owns its nodes
    // The root's children of two-byte characters (labels 0x8000-0xFFFF), found at once: kNone
    // where there is none.
    std::vector<uint32_t> m_root;
    // A bit for each pair of characters that begins a text of the tree (hashed; a bit set may be
    // another pair's): most pairs of a text begin none, and are told so without a search.
    std::vector<uint64_t> m_pairs;
    uint32_t m_rootEnd = 0; // the root's children are the nodes [1, m_rootEnd)
    const Node *m_nodes = nullptr;
    size_t m_count = 0;
    double m_default = 0;
};

/// The character packed as WordTree labels it: up to four stored bytes, big-endian.
uint32_t PackCharacter(std::string_view stored);

/// Splits UTF-8 text into pieces in text order. Invalid UTF-8 bytes become separators.
std::vector<SplitPiece> SplitText(std::string_view utf8, const HeadwordTest &isHeadword, const WordTable &words,
                                  const CharacterFold &fold = {});
/// The same split over a word tree: the same pieces as over its headwords and word table.
std::vector<SplitPiece> SplitText(std::string_view utf8, const WordTree &tree, const CharacterFold &fold = {});

/// True for a Chinese character: the CJK unified ideographs (BMP, extension A and the
/// supplementary planes), the compatibility ideographs and 〇.
bool IsChineseCharacter(char32_t c);

} // namespace lexivo
