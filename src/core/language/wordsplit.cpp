// SPDX-License-Identifier: MIT
#include "language/wordsplit.h"

#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/gbtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace lexivo {

namespace {

// One decoded character of the input.
struct Character
{
    size_t Start = 0;   // byte offset in the UTF-8 text
    size_t Stored = 0;  // a Chinese character's byte offset in the stored form of the text's runs
    char32_t Code = 0;  //
    uint8_t Length = 0; // UTF-8 bytes; 1 for an invalid byte
    uint8_t StoredLength = 0;
    bool Valid = false;
    SplitPiece::Kind Kind = SplitPiece::Kind::Separator;
};

SplitPiece::Kind KindOf(const Character &c);

std::vector<Character> Decode(std::string_view text)
{
    std::vector<Character> characters;
    characters.reserve(text.size()); // only the pages written are ever taken
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0 && at + length <= text.size();
        for (size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            length = 1;
        }
        Character c;
        c.Start = at;
        c.Code = code;
        c.Length = static_cast<uint8_t>(length);
        c.Valid = valid;
        c.Kind = KindOf(c);
        characters.push_back(c);
        at += length;
    }
    return characters;
}

bool IsLatinLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool IsDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

SplitPiece::Kind KindOf(const Character &c)
{
    if (!c.Valid) {
        return SplitPiece::Kind::Separator;
    }
    if (IsChineseCharacter(c.Code)) {
        return SplitPiece::Kind::Chinese;
    }
    if (IsLatinLetter(c.Code)) {
        return SplitPiece::Kind::Latin;
    }
    if (IsDigit(c.Code)) {
        return SplitPiece::Kind::Number;
    }
    return SplitPiece::Kind::Separator;
}

// The stored form of every Chinese character of the text, converted at once: each is one
// stored character, and the stored text divides into them as CharLength walks it. Each Chinese
// character gets its place in it.
std::string StoreChinese(std::string_view text, std::vector<Character> &characters)
{
    std::string chinese;
    chinese.reserve(text.size());
    for (const Character &c : characters) {
        if (c.Kind == SplitPiece::Kind::Chinese) {
            chinese.append(text.substr(c.Start, c.Length));
        }
    }
    std::string stored = FromUtf8(chinese);
    size_t at = 0;
    bool divided = true;
    for (Character &c : characters) {
        if (c.Kind == SplitPiece::Kind::Chinese) {
            const size_t length = CharLength(stored.data() + at, stored.size() - at);
            divided = divided && length > 0;
            c.Stored = at;
            c.StoredLength = static_cast<uint8_t>(length);
            at += length;
        }
    }
    if (divided && at == stored.size()) {
        return stored;
    }
    // Each character converted alone, should the text not divide so.
    stored.clear();
    for (Character &c : characters) {
        if (c.Kind == SplitPiece::Kind::Chinese) {
            c.Stored = stored.size();
            stored += FromUtf8(text.substr(c.Start, c.Length));
            c.StoredLength = static_cast<uint8_t>(stored.size() - c.Stored);
        }
    }
    return stored;
}

// What splitting a text needs besides it, made once for all its runs.
struct Scratch
{
    std::string_view Stored;      // StoreChinese's
    std::string Folded;           // the look-up forms of a run's characters, when folded
    std::vector<size_t> KeyStart; // where each character of a run starts in Keys
    std::string_view Keys;        // Stored or Folded
    std::vector<double> Best;     // BestPath's
    std::vector<size_t> Next;     //
    std::string_view Key(size_t from, size_t to) const
    {
        return Keys.substr(KeyStart[from], KeyStart[to] - KeyStart[from]);
    }
};

// The look-up form of each character of a run [first, end), joined: character i is
// Key(i, i + 1).
void KeysOf(const std::vector<Character> &characters, size_t first, size_t end, const CharacterFold &fold,
            Scratch &scratch)
{
    const size_t count = end - first;
    scratch.KeyStart.resize(count + 1);
    if (!fold) {
        for (size_t i = 0; i < count; ++i) {
            scratch.KeyStart[i] = characters[first + i].Stored;
        }
        scratch.KeyStart[count] = characters[end - 1].Stored + characters[end - 1].StoredLength;
        scratch.Keys = scratch.Stored;
        return;
    }
    scratch.Folded.clear();
    for (size_t i = 0; i < count; ++i) {
        const Character &c = characters[first + i];
        scratch.KeyStart[i] = scratch.Folded.size();
        scratch.Folded += fold(scratch.Stored.substr(c.Stored, c.StoredLength));
    }
    scratch.KeyStart[count] = scratch.Folded.size();
    scratch.Keys = scratch.Folded;
}

// Divides a run of count characters along its most probable path: from the end of the run
// backwards, the best weight of the rest from each character on. ways(i, take) calls take(j,
// weight) for each word [i, j) beginning at i, by j: first the single character, then the
// headwords. With whole, the run is one piece. Returns where each piece of the path ends.
template <typename Ways>
const std::vector<size_t> &BestPath(size_t count, bool whole, const Ways &ways, Scratch &scratch)
{
    std::vector<double> &best = scratch.Best;
    std::vector<size_t> &next = scratch.Next;
    best.assign(count + 1, 0.0);
    next.assign(count + 1, count);
    for (size_t i = whole ? 0 : count; i-- > 0;) {
        bool single = true;
        ways(i, [&](size_t j, double logWeight) {
            const double weight = logWeight + best[j];
            if (single || weight > best[i]) {
                best[i] = weight;
                next[i] = j;
                single = false;
            }
        });
    }
    return next;
}

void AddPieces(std::string_view text, const std::vector<Character> &characters, size_t first, size_t count,
               const Scratch &run, const std::vector<size_t> &next, std::vector<SplitPiece> &pieces)
{
    for (size_t i = 0; i < count; i = next[i]) {
        const Character &from = characters[first + i];
        const Character &to = characters[first + next[i] - 1];
        // Made where it stays: a piece moved into the list would copy both its short strings again.
        SplitPiece &piece = pieces.emplace_back();
        piece.PieceKind = SplitPiece::Kind::Chinese;
        piece.Start = from.Start;
        piece.Text.assign(text.substr(from.Start, to.Start + to.Length - from.Start));
        piece.Key.assign(run.Key(i, next[i]));
    }
}

// A run that is itself a headword stands alone between the text's edges, punctuation or
// letters: it was typed, selected or written as one word, and comes back whole (next[0] is its
// end) however its characters weigh. Within a longer run the weights decide. A single character
// is always a way on, listed or not.
void SplitChineseRun(std::string_view text, const std::vector<Character> &characters, size_t first, size_t end,
                     const HeadwordTest &isHeadword, const WordTable &words, const CharacterFold &fold, Scratch &run,
                     std::vector<SplitPiece> &pieces)
{
    const size_t count = end - first;
    KeysOf(characters, first, end, fold, run);
    const double unknown = words.DefaultLogWeight();
    const bool whole = count > 1 && isHeadword && isHeadword(run.Key(0, count));
    const auto ways = [&](size_t i, const auto &take) {
        take(i + 1, words.LogWeight(run.Key(i, i + 1)).value_or(unknown));
        const size_t last = std::min(count, i + kLongestWord);
        for (size_t j = i + 2; j <= last; ++j) {
            const std::string_view word = run.Key(i, j);
            if (isHeadword && isHeadword(word)) {
                take(j, words.LogWeight(word).value_or(unknown));
            }
        }
    };
    AddPieces(text, characters, first, count, run, BestPath(count, whole, ways, run), pieces);
}

// The same over a word tree: from each character the tree is walked on while words go on.
void SplitChineseRun(std::string_view text, const std::vector<Character> &characters, size_t first, size_t end,
                     const WordTree &tree, const CharacterFold &fold, Scratch &run, std::vector<SplitPiece> &pieces)
{
    const size_t count = end - first;
    KeysOf(characters, first, end, fold, run);
    const bool whole = count > 1 && tree.Holders(tree.Find(run.Key(0, count))) != 0;
    const auto ways = [&](size_t i, const auto &take) {
        uint32_t node = tree.Walk(WordTree::kRoot, run.Key(i, i + 1));
        take(i + 1, tree.LogWeight(node));
        const size_t last = std::min(count, i + kLongestWord);
        for (size_t j = i + 2; j <= last && node != WordTree::kNone; ++j) {
            node = tree.Walk(node, run.Key(j - 1, j));
            if (tree.Holders(node) != 0) {
                take(j, tree.LogWeight(node));
            }
        }
    };
    AddPieces(text, characters, first, count, run, BestPath(count, whole, ways, run), pieces);
}

// The smallest count of all occurrences a table is taken to have.
constexpr double kLeastTotal = 1e6;

} // namespace

bool IsChineseCharacter(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x323AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F) || c == 0x3007;
}

WordTable::LoadStatus WordTable::Load(const std::string &path)
{
    m_list.clear();
    m_added.clear();
    m_total = 0;
    if (!ReadWholeFile(path, m_words)) {
        m_words.clear();
        return LoadStatus::Missing;
    }
    const std::string_view text = m_words;
    m_list.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            continue;
        }
        const size_t tab = line.find('\t');
        uint32_t frequency = 0;
        const char *numberEnd = line.data() + line.size();
        if (tab == 0 || tab == std::string_view::npos ||
            std::from_chars(line.data() + tab + 1, numberEnd, frequency).ptr != numberEnd || frequency == 0) {
            m_list.clear();
            m_words.clear();
            m_total = 0;
            return LoadStatus::Damaged;
        }
        m_list.push_back({line.substr(0, tab), frequency});
    }
    Sort();
    return LoadStatus::Loaded;
}

void WordTable::Add(std::string_view word, uint32_t frequency)
{
    m_added.emplace_back(word);
    m_list.push_back({m_added.back(), frequency});
    Sort();
}

// The data build writes the table sorted, each word once; any other table is put in that order,
// a word listed twice keeping its larger frequency.
void WordTable::Sort()
{
    const auto byText = [](const Word &a, const Word &b) { return a.Text < b.Text; };
    // As the data build writes it: each word after the one before, none twice. Nothing to do
    // but add the counts.
    if (std::adjacent_find(m_list.begin(), m_list.end(),
                           [](const Word &a, const Word &b) { return !(a.Text < b.Text); }) == m_list.end()) {
        m_total = 0;
        for (const Word &word : m_list) {
            m_total += word.Frequency;
        }
        IndexByFirstBytes();
        return;
    }
    if (!std::is_sorted(m_list.begin(), m_list.end(), byText)) {
        std::stable_sort(m_list.begin(), m_list.end(), byText);
    }
    std::vector<Word> unique;
    unique.reserve(m_list.size());
    m_total = 0;
    for (const Word &word : m_list) {
        if (!unique.empty() && unique.back().Text == word.Text) {
            m_total -= unique.back().Frequency;
            unique.back().Frequency = std::max(unique.back().Frequency, word.Frequency);
        } else {
            unique.push_back(word);
        }
        m_total += unique.back().Frequency;
    }
    m_list = std::move(unique);
    IndexByFirstBytes();
}

namespace {

// A word's first two bytes as a number (a missing byte as 0): it never falls as the words rise.
size_t FirstBytes(std::string_view word)
{
    const auto byte = [&](size_t i) { return i < word.size() ? static_cast<unsigned char>(word[i]) : 0u; };
    return byte(0) << 8 | byte(1);
}

} // namespace

// Where the words of each first two bytes begin: a look-up searches the few words that share them,
// not the whole list (a headword weighed for the order of a search's hits).
void WordTable::IndexByFirstBytes()
{
    m_firstBytes.assign(size_t{1} << 16 | 1, 0);
    size_t word = 0;
    for (size_t key = 0; key <= size_t{1} << 16; ++key) {
        while (word < m_list.size() && FirstBytes(m_list[word].Text) < key) {
            ++word;
        }
        m_firstBytes[key] = static_cast<uint32_t>(word);
    }
}

const WordTable::Word *WordTable::Find(std::string_view word) const
{
    if (m_list.empty()) {
        return nullptr;
    }
    const size_t key = FirstBytes(word);
    const auto first = m_list.begin() + m_firstBytes[key], last = m_list.begin() + m_firstBytes[key + 1];
    const auto it =
        std::lower_bound(first, last, word, [](const Word &a, std::string_view text) { return a.Text < text; });
    return it != last && it->Text == word ? &*it : nullptr;
}

std::optional<double> WordTable::LogWeight(std::string_view word) const
{
    const Word *found = Find(word);
    if (found == nullptr) {
        return std::nullopt;
    }
    return std::log(static_cast<double>(found->Frequency)) - std::log(std::max(m_total, kLeastTotal));
}

std::optional<size_t> WordTable::Rank(std::string_view word) const
{
    const Word *found = Find(word);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto more = std::count_if(m_list.begin(), m_list.end(),
                                    [&](const Word &other) { return other.Frequency > found->Frequency; });
    return static_cast<size_t>(more) + 1;
}

std::optional<uint32_t> WordTable::Frequency(std::string_view word) const
{
    const Word *found = Find(word);
    if (found == nullptr) {
        return std::nullopt;
    }
    return found->Frequency;
}

void WordTable::ForEachWord(const std::function<void(std::string_view word, uint32_t frequency)> &visit) const
{
    for (const Word &word : m_list) {
        visit(word.Text, word.Frequency);
    }
}

double WordTable::DefaultLogWeight() const
{
    // A word seen once. Every word costs something, so that without a table (or for words it
    // does not list) fewer, longer words win over many single characters.
    return -std::log(std::max(m_total, kLeastTotal));
}

uint32_t PackCharacter(std::string_view stored)
{
    uint32_t packed = 0;
    for (const char c : stored.substr(0, 4)) {
        packed = packed << 8 | static_cast<unsigned char>(c);
    }
    return packed;
}

WordTree WordTree::Build(const std::vector<std::pair<std::string_view, uint32_t>> &headwords, const WordTable &words)
{
    // Every text as its packed characters, sorted: the texts sharing a beginning lie together.
    struct Text
    {
        std::vector<uint32_t> Labels;
        uint32_t Holders = 0;
        uint32_t Frequency = 0;
    };
    std::vector<Text> texts;
    texts.reserve(headwords.size());
    const auto add = [&texts](std::string_view stored, uint32_t holders, uint32_t frequency) {
        Text text{{}, holders, frequency};
        for (size_t at = 0; at < stored.size();) {
            const size_t length = CharLength(stored.data() + at, stored.size() - at);
            text.Labels.push_back(PackCharacter(stored.substr(at, length)));
            at += length;
        }
        if (!text.Labels.empty()) {
            texts.push_back(std::move(text));
        }
    };
    for (const auto &[stored, holders] : headwords) {
        add(stored, holders, words.Frequency(stored).value_or(0));
    }
    words.ForEachWord([&](std::string_view word, uint32_t frequency) {
        if (CharLength(word.data(), word.size()) == word.size()) {
            add(word, 0, frequency);
        }
    });
    std::sort(texts.begin(), texts.end(), [](const Text &a, const Text &b) { return a.Labels < b.Labels; });

    // Breadth first: the children of each node follow those of the node before it. Each node
    // stands for the texts [From, To) sharing its Depth characters; the first of them may be
    // its own text.
    struct Pending
    {
        size_t From, To, Depth;
    };
    WordTree tree;
    tree.m_default = words.DefaultLogWeight();
    std::vector<Node> &nodes = tree.m_own;
    std::vector<Pending> pending{{0, texts.size(), 0}};
    nodes.push_back(Node{});
    for (size_t n = 0; n < pending.size(); ++n) {
        auto [from, to, depth] = pending[n];
        nodes[n].FirstChild = static_cast<uint32_t>(nodes.size());
        for (; from < to && texts[from].Labels.size() == depth; ++from) {
            // The same text twice (a headword also listed as a single character) keeps both.
            nodes[n].Holders |= texts[from].Holders;
            nodes[n].Frequency = std::max(nodes[n].Frequency, texts[from].Frequency);
        }
        while (from < to) {
            const uint32_t label = texts[from].Labels[depth];
            size_t past = from + 1;
            while (past < to && texts[past].Labels[depth] == label) {
                ++past;
            }
            Node child;
            child.Label = label;
            nodes.push_back(child);
            pending.push_back({from, past, depth + 1});
            from = past;
        }
    }
    Node end;
    end.FirstChild = static_cast<uint32_t>(nodes.size());
    nodes.push_back(end);
    tree.m_nodes = nodes.data();
    tree.m_count = nodes.size() - 1;
    tree.IndexRoot();
    return tree;
}

std::optional<WordTree> WordTree::View(const Node *nodes, size_t count, double defaultLogWeight)
{
    if (count == 0 || count >= kNone || nodes[count].FirstChild != count) {
        return std::nullopt;
    }
    // Each node's children come after it and after those of the node before, within the nodes,
    // in the order of their characters: every walk then ends, inside the nodes.
    for (size_t n = 0; n < count; ++n) {
        const uint32_t firstChild = nodes[n].FirstChild;
        if (firstChild <= n || firstChild > nodes[n + 1].FirstChild) {
            return std::nullopt;
        }
        for (uint32_t child = firstChild + 1; child < nodes[n + 1].FirstChild; ++child) {
            if (nodes[child - 1].Label >= nodes[child].Label) {
                return std::nullopt;
            }
        }
    }
    WordTree tree;
    tree.m_nodes = nodes;
    tree.m_count = count;
    tree.m_default = defaultLogWeight;
    tree.IndexRoot();
    return tree;
}

namespace {

constexpr unsigned kPairBits = 20;

size_t PairBit(uint32_t first, uint32_t second)
{
    return static_cast<size_t>(((static_cast<uint64_t>(first) << 32 | second) * 0x9E3779B97F4A7C15ULL) >>
                               (64 - kPairBits));
}

} // namespace

void WordTree::IndexRoot()
{
    m_root.assign(0x8000, kNone);
    m_pairs.assign((size_t{1} << kPairBits) / 64, 0);
    m_rootEnd = m_nodes[kRoot + 1].FirstChild;
    for (uint32_t child = m_nodes[kRoot].FirstChild; child < m_rootEnd; ++child) {
        const uint32_t label = m_nodes[child].Label;
        if (label >= 0x8000 && label <= 0xFFFF) {
            m_root[label - 0x8000] = child;
        }
        for (uint32_t grandchild = m_nodes[child].FirstChild; grandchild < m_nodes[child + 1].FirstChild;
             ++grandchild) {
            const size_t bit = PairBit(label, m_nodes[grandchild].Label);
            m_pairs[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }
}

uint32_t WordTree::Child(uint32_t node, uint32_t label) const
{
    if (node == kRoot && label >= 0x8000 && label <= 0xFFFF) {
        return m_root[label - 0x8000];
    }
    if (node != kRoot && node < m_rootEnd) {
        const size_t bit = PairBit(m_nodes[node].Label, label);
        if ((m_pairs[bit / 64] & uint64_t{1} << (bit % 64)) == 0) {
            return kNone;
        }
    }
    // A search without branches on the labels: the loads of a search over many children then
    // overlap where a mispredicted branch would wait for each.
    const Node *base = m_nodes + m_nodes[node].FirstChild;
    size_t count = m_nodes[node + 1].FirstChild - m_nodes[node].FirstChild;
    if (count == 0) {
        return kNone;
    }
    while (count > 1) {
        const size_t half = count / 2;
        base = base[half].Label <= label ? base + half : base;
        count -= half;
    }
    return base->Label == label ? static_cast<uint32_t>(base - m_nodes) : kNone;
}

uint32_t WordTree::Walk(uint32_t node, std::string_view stored) const
{
    if (m_count == 0) {
        return kNone; // an empty tree, made by no Build
    }
    for (size_t at = 0; at < stored.size() && node != kNone;) {
        const size_t length = CharLength(stored.data() + at, stored.size() - at);
        node = Child(node, PackCharacter(stored.substr(at, length)));
        at += length;
    }
    return node;
}

uint32_t WordTree::Find(std::string_view stored) const
{
    return Walk(kRoot, stored);
}

double WordTree::LogWeight(uint32_t node) const
{
    const uint32_t frequency = node == kNone ? 0 : m_nodes[node].Frequency;
    // log(count) less log(total): WordTable::LogWeight's own sum, so the weights are the same.
    return frequency == 0 ? m_default : std::log(static_cast<double>(frequency)) + m_default;
}

namespace {

template <typename SplitRun> std::vector<SplitPiece> SplitWith(std::string_view utf8, const SplitRun &splitRun)
{
    std::vector<Character> characters = Decode(utf8);
    const std::string stored = StoreChinese(utf8, characters);
    Scratch scratch;
    scratch.Stored = stored;
    std::vector<SplitPiece> pieces;
    pieces.reserve(characters.size()); // at most one a character; only the pages written are taken
    size_t i = 0;
    while (i < characters.size()) {
        const SplitPiece::Kind kind = characters[i].Kind;
        size_t end = i + 1;
        if (kind == SplitPiece::Kind::Latin || kind == SplitPiece::Kind::Number) {
            // Letters and digits stay together: "MP3", "3D", "2024".
            while (end < characters.size() && (characters[end].Kind == SplitPiece::Kind::Latin ||
                                               characters[end].Kind == SplitPiece::Kind::Number)) {
                ++end;
            }
        } else {
            while (end < characters.size() && characters[end].Kind == kind) {
                ++end;
            }
        }
        if (kind == SplitPiece::Kind::Chinese) {
            splitRun(characters, i, end, scratch, pieces);
        } else {
            SplitPiece &piece = pieces.emplace_back();
            const size_t start = characters[i].Start;
            piece.Text =
                std::string(utf8.substr(start, characters[end - 1].Start + characters[end - 1].Length - start));
            piece.Start = start;
            bool letters = false;
            for (size_t k = i; k < end; ++k) {
                letters = letters || characters[k].Kind == SplitPiece::Kind::Latin;
            }
            piece.PieceKind = kind == SplitPiece::Kind::Separator ? kind
                              : letters                           ? SplitPiece::Kind::Latin
                                                                  : SplitPiece::Kind::Number;
            if (piece.PieceKind != SplitPiece::Kind::Separator) {
                piece.Key = FoldCase(FromUtf8(piece.Text)); // as headwords store letters
            }
        }
        i = end;
    }
    return pieces;
}

} // namespace

std::vector<SplitPiece> SplitText(std::string_view utf8, const HeadwordTest &isHeadword, const WordTable &words,
                                  const CharacterFold &fold)
{
    return SplitWith(utf8, [&](const std::vector<Character> &characters, size_t first, size_t end, Scratch &scratch,
                               std::vector<SplitPiece> &pieces) {
        SplitChineseRun(utf8, characters, first, end, isHeadword, words, fold, scratch, pieces);
    });
}

std::vector<SplitPiece> SplitText(std::string_view utf8, const WordTree &tree, const CharacterFold &fold)
{
    return SplitWith(utf8, [&](const std::vector<Character> &characters, size_t first, size_t end, Scratch &scratch,
                               std::vector<SplitPiece> &pieces) {
        SplitChineseRun(utf8, characters, first, end, tree, fold, scratch, pieces);
    });
}

} // namespace lexivo
