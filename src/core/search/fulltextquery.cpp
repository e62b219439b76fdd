// SPDX-License-Identifier: MIT
#include "search/fulltextquery.h"

#include "search/sqlitedb.h"
#include "store/encoding.h"
#include "store/gbtext.h"

#include <algorithm>

namespace lexivo {

namespace {

/// The code point at text[pos] and its length; malformed bytes count as one U+FFFD each (the text
/// comes from iconv and is well formed, but nothing here relies on that).
char32_t DecodeAt(std::string_view text, size_t pos, size_t &length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (need == 0 || pos + need > text.size()) {
        return 0xFFFD;
    }
    char32_t cp = lead & (0x7F >> need);
    for (size_t i = 1; i < need; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        cp = cp << 6 | (c & 0x3F);
    }
    length = need;
    return cp;
}

/// Characters that are words on their own: CJK ideographs of every block, radicals, strokes,
/// kana, bopomofo, hangul, the ideographic iteration marks and the private use areas (where
/// GB18030 puts characters Unicode did not have when the text was written).
bool IsHan(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3005 && c <= 0x3007) || (c >= 0x3021 && c <= 0x3029) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x312F) || (c >= 0x31A0 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) ||
           (c >= 0xF0000 && c <= 0x10FFFF);
}

/// A word of a query with each upper-case letter that FoldCase (gbtext.h) makes of a lower-case
/// one taken back to that lower case. Queries come upper-cased, and SQLite's word splitter does
/// not know the newer pairs of Unicode: an upper-cased IPA ɪ or ɡ would no longer meet the ɪ and
/// ɡ of a text. For every pair it knows the word is the same either way.
std::string LowerCaseWord(std::string_view word)
{
    std::string out;
    out.reserve(word.size());
    for (size_t pos = 0; pos < word.size();) {
        size_t length = 1;
        const char32_t c = DecodeAt(word, pos, length);
        if (const char32_t lower = c >= 0x80 ? LowerCaseLetter(c) : c; lower != c) {
            AppendCodePoint(out, lower);
        } else {
            out.append(word.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

bool IsBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}

/// Bytes of a sense number at the start of a line: blanks, then "1." "1)" "1、" "(1)" "（１）" or
/// one of ①..⒛ / ㈠..㈩, then blanks. 0 when the line does not start with one.
size_t NumberPrefix(std::string_view line)
{
    size_t pos = 0, length = 0;
    auto peek = [&]() -> char32_t { return pos < line.size() ? DecodeAt(line, pos, length) : 0; };
    auto skipBlanks = [&] {
        while (pos < line.size() && IsBlank(peek())) {
            pos += length;
        }
    };
    skipBlanks();
    char32_t c = peek();
    if ((c >= 0x2460 && c <= 0x249B) || (c >= 0x3220 && c <= 0x3229)) {
        pos += length;
        skipBlanks();
        return pos;
    }
    bool open = false;
    if (c == '(' || c == 0xFF08) {
        open = true;
        pos += length;
        c = peek();
    }
    size_t digits = 0;
    while ((c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19)) {
        ++digits;
        pos += length;
        c = peek();
    }
    if (digits == 0) {
        return 0;
    }
    const bool closes = c == ')' || c == 0xFF09;
    const bool ends = c == '.' || c == 0x3001 || c == 0xFF0E || c == ':' || c == 0xFF1A;
    if (open ? !closes : !(closes || ends)) {
        return 0;
    }
    pos += length;
    // "3.5 kg" is a number, not a numbered sense.
    const char32_t after = peek();
    if (after >= '0' && after <= '9') {
        return 0;
    }
    skipBlanks();
    return pos;
}

std::string Quoted(const std::vector<std::string> &tokens)
{
    // Tokens never hold '"' or blanks: inside a quoted FTS5 string they reach the tokenizer's
    // query mode, which splits on blanks only.
    std::string out = "\"";
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += tokens[i];
    }
    out += '"';
    return out;
}

std::vector<std::string> Sequence(const FullTextQuery &query)
{
    std::vector<std::string> all;
    for (const auto &part : query.Parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

bool SameAt(const std::vector<TextToken> &tokens, size_t at, const std::vector<std::string> &part)
{
    if (at + part.size() > tokens.size()) {
        return false;
    }
    for (size_t i = 0; i < part.size(); ++i) {
        if (tokens[at + i].Text != part[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- TextSplitter ------------------------------------------------------------------------------

namespace {

/// The FTS5 extension interface of a database connection; nullptr when SQLite was built without
/// FTS5.
fts5_api *Fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    const Statement statement(db, "SELECT fts5(?1)");
    if (statement) {
        sqlite3_bind_pointer(statement.get(), 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement.get());
    }
    return api;
}

} // namespace

struct TextSplitter::Impl
{
    Database Own; // the private connection
    fts5_tokenizer Methods{};
    Fts5Tokenizer *Words = nullptr;
    bool Opened = false;

    /// SQLite's word splitter, had at the first text that needs it (a text of Chinese characters
    /// only needs none); nullptr when it cannot be had.
    Fts5Tokenizer *WordSplitter()
    {
        if (Opened) {
            return Words;
        }
        Opened = true;
        Own = OpenDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
        fts5_api *api = Own ? Fts5Of(Own.get()) : nullptr;
        void *context = nullptr;
        if (api == nullptr || api->xFindTokenizer(api, "unicode61", &context, &Methods) != SQLITE_OK) {
            return nullptr;
        }
        // Diacritics are kept: "shuǐ" and "shui" are different words, as they are to a reader of
        // pinyin.
        const char *arguments[] = {"remove_diacritics", "0"};
        if (Methods.xCreate(context, arguments, 2, &Words) != SQLITE_OK) {
            Words = nullptr;
        }
        return Words;
    }

    ~Impl()
    {
        // Before the connection whose splitter it is goes (Own is closed after this).
        if (Words != nullptr) {
            Methods.xDelete(Words);
        }
    }
};

TextSplitter::TextSplitter() : m_impl(std::make_unique<Impl>()) {}

TextSplitter::~TextSplitter() = default;

bool TextSplitter::Ok() const
{
    return m_impl->WordSplitter() != nullptr;
}

namespace {

/// Collects the tokens of one text, putting gaps where words may not be joined.
struct Collector
{
    std::vector<TextToken> &Out;
    bool LineStarted = false; // a word was pushed on the current line
    size_t LineFirst = 0;     // index in Out of the current line's first token

    void Push(TextToken::Kind kind, std::string_view text, uint32_t start, uint32_t end)
    {
        if (!Out.empty()) {
            const TextToken &last = Out.back();
            const bool newLine = !LineStarted;
            const bool apart = last.End != start && (last.kind == TextToken::Kind::Han || kind == TextToken::Kind::Han);
            if (newLine || apart) {
                TextToken gap;
                gap.kind = TextToken::Kind::Gap;
                gap.Start = last.End;
                gap.End = start;
                gap.Text = kGapToken;
                Out.push_back(std::move(gap));
            }
        }
        if (!LineStarted) {
            LineFirst = Out.size();
            LineStarted = true;
        }
        TextToken token;
        token.kind = kind;
        token.Start = start;
        token.End = end;
        token.Text = text;
        Out.push_back(std::move(token));
    }

    /// Marks the first and last word of the line's sense (words starting at or after senseStart).
    void EndLine(uint32_t senseStart)
    {
        if (!LineStarted) {
            return;
        }
        size_t first = Out.size(), last = Out.size();
        for (size_t i = LineFirst; i < Out.size(); ++i) {
            if (Out[i].kind != TextToken::Kind::Gap && Out[i].Start >= senseStart) {
                if (first == Out.size()) {
                    first = i;
                }
                last = i;
            }
        }
        if (first != Out.size()) {
            Out[first].SenseFirst = true;
            Out[last].SenseLast = true;
        }
        LineStarted = false;
    }
};

struct WordSink
{
    Collector *Into;
    uint32_t Base;
};

int OnWord(void *context, int /*flags*/, const char *token, int length, int start, int end)
{
    auto *sink = static_cast<WordSink *>(context);
    sink->Into->Push(TextToken::Kind::Word, std::string_view(token, static_cast<size_t>(length)),
                     sink->Base + static_cast<uint32_t>(start), sink->Base + static_cast<uint32_t>(end));
    return SQLITE_OK;
}

} // namespace

void TextSplitter::Split(std::string_view utf8, std::vector<TextToken> &out, const HanFolding *folding) const
{
    out.clear();
    Collector collector{out};
    auto words = [&](size_t from, size_t to) {
        if (to <= from) {
            return;
        }
        // A run of ASCII only is split here as "unicode61" splits it (letters and digits make
        // words, folded to lower case; anything else parts them), without SQLite's connection.
        const std::string_view run = utf8.substr(from, to - from);
        if (std::all_of(run.begin(), run.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            const auto alnum = [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            };
            std::string word;
            for (size_t pos = 0; pos < run.size();) {
                if (!alnum(run[pos])) {
                    ++pos;
                    continue;
                }
                word.clear();
                size_t end = pos;
                for (; end < run.size() && alnum(run[end]); ++end) {
                    word += run[end] >= 'A' && run[end] <= 'Z' ? static_cast<char>(run[end] + 32) : run[end];
                }
                collector.Push(TextToken::Kind::Word, word, static_cast<uint32_t>(from + pos),
                               static_cast<uint32_t>(from + end));
                pos = end;
            }
            return;
        }
        Fts5Tokenizer *splitter = m_impl->WordSplitter();
        if (splitter == nullptr) {
            return;
        }
        WordSink sink{&collector, static_cast<uint32_t>(from)};
        m_impl->Methods.xTokenize(splitter, &sink, FTS5_TOKENIZE_DOCUMENT, utf8.data() + from,
                                  static_cast<int>(to - from), OnWord);
    };
    size_t lineStart = 0;
    while (lineStart <= utf8.size()) {
        size_t lineEnd = utf8.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = utf8.size();
        }
        const size_t senseStart = lineStart + NumberPrefix(utf8.substr(lineStart, lineEnd - lineStart));
        size_t run = lineStart; // start of the run of non-Chinese text not yet split
        for (size_t pos = lineStart; pos < lineEnd;) {
            size_t length = 1;
            const char32_t c = DecodeAt(utf8, pos, length);
            if (IsHan(c)) {
                words(run, pos);
                const std::string_view character = utf8.substr(pos, length);
                collector.Push(TextToken::Kind::Han, folding != nullptr ? folding->Fold(character) : character,
                               static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + length));
                run = pos + length;
            }
            pos += length;
        }
        words(run, lineEnd);
        collector.EndLine(static_cast<uint32_t>(senseStart));
        lineStart = lineEnd + 1;
    }
}

// ---- Queries -----------------------------------------------------------------------------------

FullTextQuery ParseFullTextQuery(std::string_view utf8, const TextSplitter &splitter, const HanFolding *folding)
{
    FullTextQuery query;
    query.Folding = folding;
    std::vector<TextToken> tokens;
    auto add = [&](size_t from, size_t to) {
        if (to <= from) {
            return;
        }
        splitter.Split(utf8.substr(from, to - from), tokens, folding);
        std::vector<std::string> part;
        for (auto &token : tokens) {
            if (folding != nullptr && token.kind == TextToken::Kind::Han && !query.Variants.contains(token.Text)) {
                if (std::vector<std::string> variants = folding->Variants(token.Text); variants.size() > 1) {
                    query.Variants.emplace(token.Text, std::move(variants));
                }
            }
            part.push_back(token.kind == TextToken::Kind::Word ? LowerCaseWord(token.Text) : std::move(token.Text));
        }
        // A part made of punctuation only has no words; gaps never start or end a part.
        if (!part.empty()) {
            query.Parts.push_back(std::move(part));
        }
    };
    size_t pos = 0, start = 0;
    bool quoted = false;
    while (pos < utf8.size()) {
        size_t length = 1;
        const char32_t c = DecodeAt(utf8, pos, length);
        const bool quote = c == '"' || c == 0x201C || c == 0x201D;
        if (quote || (!quoted && IsBlank(c))) {
            add(start, pos);
            start = pos + length;
            quoted = quote ? !quoted : quoted;
        }
        pos += length;
    }
    add(start, utf8.size()); // an unclosed quote runs to the end
    return query;
}

namespace {

// Every form as written of a phrase of tokens (see kMaxPhraseForms), the first token of each
// carrying head and the last tail.
FullTextQuery::PhraseForms Forms(const FullTextQuery &query, const std::vector<std::string> &tokens,
                                 std::string_view head, std::string_view tail)
{
    std::vector<const std::vector<std::string> *> choices;
    size_t forms = 1;
    for (const std::string &token : tokens) {
        const auto found = query.Variants.find(token);
        choices.push_back(found != query.Variants.end() ? &found->second : nullptr);
        forms = choices.back() != nullptr ? std::min(forms * choices.back()->size(), kMaxPhraseForms + 1) : forms;
    }
    FullTextQuery::PhraseForms out;
    auto mark = [&](std::vector<std::string> form) {
        if (!form.empty()) {
            form.back().insert(0, tail);
            form.front().insert(0, head);
        }
        out.push_back(std::move(form));
    };
    if (forms == 1) {
        mark(tokens);
        return out;
    }
    // The forms counted like an odometer, the last character turning fastest.
    std::vector<size_t> turn(tokens.size(), 0);
    std::vector<std::string> form = tokens;
    for (size_t made = 0; made < kMaxPhraseForms; ++made) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            form[i] = choices[i] != nullptr ? (*choices[i])[turn[i]] : tokens[i];
        }
        mark(form);
        size_t i = tokens.size();
        while (i > 0) {
            --i;
            const size_t size = choices[i] != nullptr ? choices[i]->size() : 1;
            if (++turn[i] < size) {
                break;
            }
            turn[i] = 0;
            if (i == 0) {
                return out; // every form made
            }
        }
    }
    return out;
}

// The FTS5 expression of a phrase's forms: one quoted string, or all of them joined by OR.
std::string Phrase(const FullTextQuery::PhraseForms &forms)
{
    if (forms.size() == 1) {
        return Quoted(forms.front());
    }
    std::string out = "(";
    for (size_t made = 0; made < forms.size(); ++made) {
        out += (made > 0 ? " OR " : "") + Quoted(forms[made]);
    }
    return out + ")";
}

std::string EveryPart(const FullTextQuery &query)
{
    std::string out;
    for (const auto &forms : query.PartForms()) {
        if (!out.empty()) {
            out += " AND ";
        }
        out += Phrase(forms);
    }
    return out;
}

} // namespace

// A sense of one word carries "=word"; a longer one "^first" on its first word and "$last" on its
// last (fulltext.cpp writes them).
FullTextQuery::PhraseForms FullTextQuery::ExactForms() const
{
    const std::vector<std::string> all = Sequence(*this);
    return all.size() == 1 ? Forms(*this, all, "=", {}) : Forms(*this, all, "^", "$");
}

FullTextQuery::PhraseForms FullTextQuery::BeginsForms() const
{
    return Forms(*this, Sequence(*this), "^", {});
}

std::vector<FullTextQuery::PhraseForms> FullTextQuery::PartForms() const
{
    std::vector<PhraseForms> parts;
    for (const auto &part : Parts) {
        parts.push_back(Forms(*this, part, {}, {}));
    }
    return parts;
}

std::string FullTextQuery::ExactExpression() const
{
    return Phrase(ExactForms());
}

std::string FullTextQuery::BeginsExpression() const
{
    return Phrase(BeginsForms()) + " NOT " + Phrase(ExactForms());
}

std::string FullTextQuery::AllExpression() const
{
    return EveryPart(*this);
}

std::string FullTextQuery::ElsewhereExpression() const
{
    return "(" + EveryPart(*this) + ") NOT (" + Phrase(BeginsForms()) + " OR " + Phrase(ExactForms()) + ")";
}

MatchGroup MatchText(const FullTextQuery &query, const std::vector<TextToken> &tokens)
{
    if (query.Empty()) {
        return MatchGroup::None;
    }
    for (const auto &part : query.Parts) {
        bool found = false;
        for (size_t i = 0; i < tokens.size() && !found; ++i) {
            found = SameAt(tokens, i, part);
        }
        if (!found) {
            return MatchGroup::None;
        }
    }
    const std::vector<std::string> all = Sequence(query);
    MatchGroup group = MatchGroup::Elsewhere;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].SenseFirst && SameAt(tokens, i, all)) {
            const TextToken &last = tokens[i + all.size() - 1];
            if (last.SenseLast) {
                return MatchGroup::ExactSense;
            }
            // The index marks a one-word sense as a whole only, so a one-word query begins no
            // sense of one word (that sense is exactly the query and ranks above).
            group = MatchGroup::SenseBegins;
        }
    }
    return group;
}

std::vector<TextRange> MatchRanges(const FullTextQuery &query, const std::vector<TextToken> &tokens)
{
    std::vector<TextRange> ranges;
    for (const auto &part : query.Parts) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (SameAt(tokens, i, part)) {
                ranges.push_back({tokens[i].Start, tokens[i + part.size() - 1].End});
            }
        }
    }
    std::sort(ranges.begin(), ranges.end(), [](const TextRange &a, const TextRange &b) {
        return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
    });
    std::vector<TextRange> joined;
    for (const TextRange &range : ranges) {
        if (!joined.empty() && range.Start <= joined.back().End) {
            joined.back().End = std::max(joined.back().End, range.End);
        } else {
            joined.push_back(range);
        }
    }
    return joined;
}

std::vector<TextRange> Utf16Ranges(std::string_view utf8, const std::vector<TextRange> &ranges)
{
    // One pass: UTF-16 units of each code point counted up to every range end.
    std::vector<TextRange> out;
    out.reserve(ranges.size());
    size_t pos = 0;
    uint32_t units = 0;
    auto advanceTo = [&](uint32_t target) {
        while (pos < target && pos < utf8.size()) {
            size_t length = 1;
            const char32_t c = DecodeAt(utf8, pos, length);
            units += c >= 0x10000 ? 2 : 1;
            pos += length;
        }
        return units;
    };
    for (const TextRange &range : ranges) {
        const uint32_t start = advanceTo(range.Start);
        out.push_back({start, advanceTo(range.End)});
    }
    return out;
}

} // namespace lexivo
