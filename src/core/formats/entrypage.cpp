// SPDX-License-Identifier: MIT
#include "formats/entrypage.h"

#include "store/encoding.h"

#include <array>
#include <cctype>
#include <vector>

namespace lexivo {

namespace {

using Text = std::u32string_view;

constexpr std::string_view kHeadwordStyle = "font-size:xx-large;font-weight:bold;margin-top:0;margin-bottom:6px";
constexpr std::string_view kLabelStyle = "color:#5a5a5a;font-weight:bold";
constexpr std::string_view kQuietStyle = "color:#6a6a6a";
constexpr std::string_view kLineStyle = "margin-top:0;margin-bottom:0";
constexpr std::string_view kListStyle = "margin-top:2px;margin-bottom:8px";
// Colours for tones 1 to 4, then the colour for a syllable with no tone mark.
constexpr std::array<std::string_view, 5> kToneColours{"#d00000", "#e07000", "#00a000", "#0040e0", "#808080"};

bool IsHan(char32_t c)
{
    // The CJK ideograph blocks, the compatibility block, planes 2 and 3, and 〇.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3007;
}

/// The tone a marked vowel carries (1-4); 0 for any other character.
int ToneOf(char32_t c)
{
    // Row n holds the marked letters of tone n + 1 in both cases. ḿ and ń sit with tone 2, ň with
    // tone 3 and ǹ with tone 4.
    static constexpr std::array<std::u32string_view, 4> marked{U"āēīōūǖĀĒĪŌŪǕ", U"áéíóúǘÁÉÍÓÚǗḿń", U"ǎěǐǒǔǚǍĚǏǑǓǙň",
                                                               U"àèìòùǜÀÈÌÒÙǛǹ"};
    for (size_t tone = 0; tone < marked.size(); ++tone) {
        if (marked[tone].find(c) != Text::npos) {
            return static_cast<int>(tone) + 1;
        }
    }
    return 0;
}

bool IsPinyinLetter(char32_t c)
{
    // Covers ASCII letters, ü and Ü, and every tone-marked letter that ToneOf knows.
    return (c < 0x80 && std::isalpha(static_cast<int>(c)) != 0) || c == U'ü' || c == U'Ü' || ToneOf(c) != 0;
}

void AppendEscaped(std::string &out, Text text)
{
    // Only &, <, > and " are replaced, and every other code point is written back as UTF-8. The
    // result can therefore stand inside a double-quoted attribute.
    for (const char32_t c : text) {
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        default:
            AppendCodePoint(out, c);
        }
    }
}

void AppendSpan(std::string &out, std::string_view style, Text text)
{
    out += "<span style=\"";
    out += style;
    out += "\">";
    AppendEscaped(out, text);
    out += "</span>";
}

void AppendLink(std::string &out, Text word)
{
    out += "<a href=\"";
    // The address is the UTF-8 word percent-encoded by WordLink; the visible text is the word,
    // escaped.
    out += WordLink(EncodeUtf8(word));
    out += "\">";
    AppendEscaped(out, word);
    out += "</a>";
}

/// Pinyin as syllable spans, each in its tone's colour when asked; other characters escaped.
void AppendPinyin(std::string &out, Text text, const PageStyle &style)
{
    size_t i = 0;
    // Trace "pīn yīn": the run "pīn" takes tone 1 from ī and gets the first colour. The blank is
    // escaped on its own, and "yīn" is tone 1 as well. A run with no marked letter, such as "de",
    // gets the last colour.
    while (i < text.size()) {
        if (!IsPinyinLetter(text[i])) {
            AppendEscaped(out, text.substr(i, 1));
            ++i;
            continue;
        }
        size_t end = i;
        int tone = 0;
        while (end < text.size() && IsPinyinLetter(text[end])) {
            // The first marked letter of a run decides its tone; later marks in the same run do
            // not change it.
            tone = tone == 0 ? ToneOf(text[end]) : tone;
            ++end;
        }
        const Text syllable = text.substr(i, end - i);
        // With ToneColours off, syllables are escaped without spans.
        if (style.ToneColours) {
            AppendSpan(out,
                       std::string("color:") + std::string(kToneColours[static_cast<size_t>(tone == 0 ? 4 : tone - 1)]),
                       syllable);
        } else {
            AppendEscaped(out, syllable);
        }
        i = end;
    }
}

/// Text with every run of Han characters a link (a run may hold "，" or "·" between Han
/// characters: "路见不平，拔刀相助"); pinyin in square brackets after a run as pinyin.
void AppendLinked(std::string &out, Text text, const PageStyle &style)
{
    size_t i = 0;
    // plain marks the start of text not yet written. It is flushed before each link and at the
    // end.
    size_t plain = 0;
    while (i < text.size()) {
        if (!IsHan(text[i])) {
            ++i;
            continue;
        }
        AppendEscaped(out, text.substr(plain, i - plain));
        size_t end = i;
        // A '，' or '·' joins the run only when a Han character follows it, so a trailing comma
        // stays plain text.
        while (end < text.size() && (IsHan(text[end]) || ((text[end] == U'，' || text[end] == U'·') &&
                                                          end + 1 < text.size() && IsHan(text[end + 1])))) {
            ++end;
        }
        AppendLink(out, text.substr(i, end - i));
        i = end;
        // Trace "variant of 骋[chěng]": "variant of " is escaped, 骋 becomes a link and "[chěng]" is
        // written as pinyin. A '[' with no ']' after it is left in place and later written as
        // plain text.
        if (i < text.size() && text[i] == U'[') {
            const size_t close = text.find(U']', i);
            if (close != Text::npos) {
                out += '[';
                AppendPinyin(out, text.substr(i + 1, close - i - 1), style);
                out += ']';
                i = close + 1;
            }
        }
        plain = i;
    }
    AppendEscaped(out, text.substr(plain));
}

/// The lines of a text, at CR LF, CR or LF.
std::vector<Text> LinesOf(Text text)
{
    std::vector<Text> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            lines.push_back(text.substr(start, i - start));
            // A CR LF pair ends one line, not two.
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // A final line break adds no empty line, but a blank line inside the text does: "a\r\n\r\nb"
    // gives "a", "" and "b".
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

/// Splits text at every occurrence of separator.
std::vector<Text> Split(Text text, char32_t separator)
{
    std::vector<Text> parts;
    size_t start = 0;
    // Empty parts are kept, and text without the separator gives one part.
    for (size_t at = text.find(separator); at != Text::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

void OpenLine(std::string &out)
{
    out += "<p style=\"";
    out += kLineStyle;
    out += "\">";
}

/// A "label：value" field: the label apart; the value as pinyin, as linked characters or as text.
void AppendField(std::string &out, Text field, const PageStyle &style)
{
    const size_t colon = field.find(U'：');
    // Only a full-width colon at code point 1 to 8 makes a label; otherwise the whole field is
    // escaped as plain text.
    if (colon == Text::npos || colon == 0 || colon > 8) {
        AppendEscaped(out, field);
        return;
    }
    const Text label = field.substr(0, colon);
    const Text value = field.substr(colon + 1);
    // The label span includes its colon.
    AppendSpan(out, kLabelStyle, field.substr(0, colon + 1));
    // "拼音：pīn" shows its value as pinyin; "繁体：拼音" shows it as linked characters.
    if (label == U"拼音") {
        AppendPinyin(out, value, style);
    } else if (label.ends_with(U"体") || label == U"字形变体") {
        AppendLinked(out, value, style); // 繁体, 简体, 异体, 特定语境异体…: each form a link
    } else {
        AppendEscaped(out, value);
    }
}

void ChineseEnglishPage(std::string &out, Text content, const PageStyle &style)
{
    // inList tracks an open <ol>, so consecutive numbered lines share one list.
    bool inList = false;
    const auto closeList = [&] {
        if (inList) {
            out += "</ol>";
            inList = false;
        }
    };
    for (const Text line : LinesOf(content)) {
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= U'0' && line[digits] <= U'9') {
            ++digits;
        }
        // A line of digits followed by ". " is a list item, and its number is dropped because <ol>
        // numbers it. Trace "2. horse": there is one digit, and the item text is "horse".
        if (digits > 0 && line.substr(digits).starts_with(U". ")) {
            if (!inList) {
                out += "<ol style=\"";
                out += kListStyle;
                out += "\">";
                inList = true;
            }
            out += "<li>";
            AppendLinked(out, line.substr(digits + 2), style);
            out += "</li>";
            continue;
        }
        // Any other line, blank ones included, ends the list.
        closeList();
        if (line.empty()) {
            continue;
        }
        OpenLine(out);
        const std::vector<Text> fields = Split(line, U'　');
        // A line with a full-width colon and at least one ideographic space is a reading as
        // ReadingText writes it. Its first field is pinyin, and the rest are label fields.
        if (line.find(U'：') != Text::npos && fields.size() > 1) {
            // A reading: "pinyin　繁体：X".
            AppendPinyin(out, fields[0], style);
            for (size_t f = 1; f < fields.size(); ++f) {
                out += "　";
                AppendField(out, fields[f], style);
            }
        } else {
            AppendLinked(out, line, style);
        }
        out += "</p>";
    }
    // Closes a list that runs to the last line.
    closeList();
}

void CharactersPage(std::string &out, Text content, const PageStyle &style)
{
    for (const Text line : LinesOf(content)) {
        if (line.empty()) {
            continue;
        }
        OpenLine(out);
        const std::vector<Text> fields = Split(line, U'　');
        // Every field of a characters line, the first one included, goes through AppendField.
        for (size_t f = 0; f < fields.size(); ++f) {
            if (f > 0) {
                out += "　";
            }
            AppendField(out, fields[f], style);
        }
        out += "</p>";
    }
}

void PoemPage(std::string &out, Text content)
{
    bool first = true;
    for (const Text line : LinesOf(content)) {
        // Only the very first line can be the byline, because first is cleared after any line, an
        // empty one too.
        if (first && line.starts_with(U"〔")) {
            // "〔唐〕王维　《唐诗三百首》五言绝句": who wrote it and where it is from.
            out += "<p style=\"margin-top:0;margin-bottom:10px\">";
            const size_t close = line.find(U'〕');
            // The part up to 〕 is shown as a label and the rest more quietly; without 〕 the whole
            // line is quiet.
            if (close != Text::npos) {
                AppendSpan(out, kLabelStyle, line.substr(0, close + 1));
                AppendSpan(out, kQuietStyle, line.substr(close + 1));
            } else {
                AppendSpan(out, kQuietStyle, line);
            }
            out += "</p>";
        } else if (!line.empty()) {
            out += "<p style=\"margin-top:0;margin-bottom:4px\">";
            // Notes on readings, "(明年 一作：年年)", quieter than the poem.
            size_t done = 0;
            // An ASCII or full-width opening parenthesis may be closed by either kind. An unclosed
            // one stops the search, and the rest of the line is plain.
            for (size_t open = line.find_first_of(U"(（"); open != Text::npos;
                 open = line.find_first_of(U"(（", done)) {
                const size_t close = line.find_first_of(U")）", open);
                if (close == Text::npos) {
                    break;
                }
                AppendEscaped(out, line.substr(done, open - done));
                AppendSpan(out, kQuietStyle, line.substr(open, close + 1 - open));
                done = close + 1;
            }
            AppendEscaped(out, line.substr(done));
            out += "</p>";
        }
        first = false;
    }
}

void SayingsPage(std::string &out, Text content)
{
    out += "<ul style=\"";
    out += kListStyle;
    out += "\">";
    for (const Text line : LinesOf(content)) {
        if (line.empty()) {
            continue;
        }
        out += "<li>";
        // The line is split at the first "——". That mark is two code points, hence dash + 2, and
        // the part after it is shown bold.
        const size_t dash = line.find(U"——");
        if (dash != Text::npos) {
            AppendEscaped(out, line.substr(0, dash));
            out += "——";
            out += "<b>";
            AppendEscaped(out, line.substr(dash + 2));
            out += "</b>";
        } else {
            AppendEscaped(out, line);
        }
        out += "</li>";
    }
    out += "</ul>";
}

// -1 marks a byte that is no hex digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two hex digits after it, else it is kept as written: "%41" becomes "A", and
        // "%4" stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string PercentEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII letters and digits and -, _, . and ~ stay. Every other byte, each byte of a UTF-8
        // character included, becomes %XX in upper-case hex, so 骋 becomes nine characters.
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            out += c;
        } else if (c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

bool StartsWithCaseless(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Case is folded byte by byte through tolower.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

size_t FindCaseless(std::string_view text, std::string_view what, size_t from)
{
    // Tries each start position in turn. If what is longer than the rest of text, the result is
    // npos.
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        if (StartsWithCaseless(text.substr(i), what)) {
            return i;
        }
    }
    return std::string_view::npos;
}

/// The word of an entry:// or bword:// address, without a trailing '/' a browser may have added.
std::string MdictWord(std::string_view rest)
{
    std::string word = PercentDecoded(rest);
    // All trailing slashes go, so "cat//" gives "cat".
    while (!word.empty() && word.back() == '/') {
        word.pop_back();
    }
    return word;
}

} // namespace

PageKind PageKindOf(std::string_view indexValue)
{
    // Only the last path component counts, after '/' or '\'.
    const size_t slash = indexValue.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? indexValue : indexValue.substr(slash + 1);
    if (!name.starts_with("index.")) {
        return PageKind::Plain;
    }
    const std::string_view key = name.substr(6);
    // Matches "hy" followed by one or more digits, as in "index.hy2"; a bare "index.hy" is Plain.
    if (key.size() > 2 && key.starts_with("hy") &&
        key.substr(2).find_first_not_of("0123456789") == std::string_view::npos) {
        return PageKind::ChineseEnglish;
    }
    if (key == "zd") {
        return PageKind::Characters;
    }
    if (key == "gs" || key == "sc") {
        return PageKind::Poems;
    }
    if (key == "xhy") {
        return PageKind::Sayings;
    }
    return PageKind::Plain;
}

std::string EscapedHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Works byte by byte; bytes other than the six handled are copied unchanged.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // A CR is dropped and an LF becomes a break, so CR LF and LF each give one <br>.
        case '\r':
            break;
        case '\n':
            out += "<br>\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string EntryPageHtml(PageKind kind, std::string_view title, std::string_view content, const PageStyle &style)
{
    if (kind == PageKind::Plain) {
        // As the display has always shown it: "【title】", then the explanation's lines.
        std::string text = "【" + ToUtf8(title) + "】\n" + ToUtf8(content) + "\n";
        return EscapedHtml(text);
    }
    // The other kinds work on code points, so stored text goes through UTF-8 to UTF-32.
    const std::u32string headword = DecodeUtf8(ToUtf8(title));
    const std::u32string text = DecodeUtf8(ToUtf8(content));
    std::string out;
    out.reserve(text.size() * 3 + 256);
    out += "<p style=\"";
    out += kHeadwordStyle;
    out += "\">";
    AppendEscaped(out, headword);
    out += "</p>";
    switch (kind) {
    case PageKind::ChineseEnglish:
        ChineseEnglishPage(out, text, style);
        break;
    case PageKind::Characters:
        CharactersPage(out, text, style);
        break;
    case PageKind::Poems:
        PoemPage(out, text);
        break;
    case PageKind::Sayings:
        SayingsPage(out, text);
        break;
    // Plain returned earlier; it is listed here so the switch covers every kind.
    case PageKind::Plain:
        break;
    }
    return out;
}

std::string PageSectionHtml(std::string_view dictionaryName, std::string_view entryHtml)
{
    std::string out = "<hr><p style=\"color:#2060a0;font-weight:bold;margin-top:6px;margin-bottom:4px\">";
    out += EscapedHtml(dictionaryName);
    out += "</p>";
    // entryHtml is appended as it is; only the dictionary name is escaped.
    out += entryHtml;
    return out;
}

std::string PageDocument(std::string_view title, std::string_view body)
{
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    // The title is escaped, and the body is inserted unchanged.
    out += EscapedHtml(title);
    out += "</title></head><body>\n";
    out += body;
    out += "\n</body></html>\n";
    return out;
}

std::string WordLink(std::string_view word)
{
    // Pairs with LinkedWord, which strips kWordScheme and percent-decodes the rest back to the
    // word.
    return std::string(kWordScheme) + PercentEncoded(word);
}

std::optional<std::string> LinkedWord(std::string_view href)
{
    std::string word;
    if (href.starts_with(kWordScheme)) {
        word = PercentDecoded(href.substr(kWordScheme.size()));
    } else if (StartsWithCaseless(href, "entry://")) {
        word = MdictWord(href.substr(8));
    } else if (StartsWithCaseless(href, "bword://")) {
        word = MdictWord(href.substr(8));
    }
    if (word.empty()) {
        return std::nullopt;
    }
    return word;
}

std::optional<std::string> LinkedSound(std::string_view href)
{
    // An address that is only the scheme gives nullopt.
    if (!href.starts_with(kSoundScheme) || href.size() == kSoundScheme.size()) {
        return std::nullopt;
    }
    return PercentDecoded(href.substr(kSoundScheme.size()));
}

std::string SafeMdictHtml(std::string_view html)
{
    // Scripts go first, whole elements with their text.
    std::string text;
    text.reserve(html.size());
    size_t done = 0;
    // Each script element is cut from "<script" to the '>' after the next "</script". A script
    // that is never closed cuts everything after it.
    for (size_t open = FindCaseless(html, "<script", 0); open != std::string_view::npos;
         open = FindCaseless(html, "<script", done)) {
        text.append(html.substr(done, open - done));
        const size_t close = FindCaseless(html, "</script", open);
        if (close == std::string_view::npos) {
            done = html.size();
            break;
        }
        const size_t end = html.find('>', close);
        done = end == std::string_view::npos ? html.size() : end + 1;
    }
    // min keeps done within the text when the loop left it past the end.
    text.append(html.substr(std::min(done, html.size())));

    // Style sheets linked as the view reads them ("text/css", the element closed), other <link>
    // elements left out.
    {
        std::string linked;
        linked.reserve(text.size());
        size_t from = 0;
        // Every <link> element is cut out. Only one naming a stylesheet and having an href= is
        // written back, as a new element with just rel, type and href.
        for (size_t open = FindCaseless(text, "<link", 0); open != std::string::npos;
             open = FindCaseless(text, "<link", from)) {
            linked.append(text, from, open - from);
            const size_t close = text.find('>', open);
            const std::string_view element =
                std::string_view(text).substr(open, close == std::string::npos ? std::string::npos : close + 1 - open);
            from = close == std::string::npos ? text.size() : close + 1;
            const size_t href = FindCaseless(element, "href=", 0);
            if (FindCaseless(element, "stylesheet", 0) == std::string_view::npos || href == std::string_view::npos) {
                continue;
            }
            size_t start = href + 5;
            // A quoted value runs to the matching quote; an unquoted one ends at a blank, '>' or
            // '/'.
            const char quote =
                start < element.size() && (element[start] == '"' || element[start] == '\'') ? element[start] : 0;
            start += quote != 0 ? 1 : 0;
            size_t end = start;
            while (end < element.size() &&
                   (quote != 0 ? element[end] != quote
                               : (element[end] != ' ' && element[end] != '>' && element[end] != '/'))) {
                ++end;
            }
            linked += "<link rel=\"stylesheet\" type=\"text/css\" href=\"";
            linked.append(element.substr(start, end - start));
            linked += "\"/>";
        }
        linked.append(text, std::min(from, text.size()));
        text = std::move(linked);
    }

    // Then the addresses of links: href="entry://…", "bword://…", "sound://…".
    std::string out;
    out.reserve(text.size());
    done = 0;
    // This third pass rewrites each href= value in place. The text up to the value's start, its
    // opening quote included, is copied. done is then set to the value's end, so a closing quote
    // is copied with the following text.
    for (size_t at = FindCaseless(text, "href=", 0); at != std::string::npos; at = FindCaseless(text, "href=", done)) {
        size_t start = at + 5;
        char quote = 0;
        if (start < text.size() && (text[start] == '"' || text[start] == '\'')) {
            quote = text[start];
            ++start;
        }
        size_t end = start;
        while (end < text.size() && (quote != 0 ? text[end] != quote : (text[end] != ' ' && text[end] != '>'))) {
            ++end;
        }
        const std::string_view value = std::string_view(text).substr(start, end - start);
        out.append(text, done, start - done);
        if (StartsWithCaseless(value, "entry://") || StartsWithCaseless(value, "bword://")) {
            out += WordLink(MdictWord(value.substr(8)));
        } else if (StartsWithCaseless(value, "sound://")) {
            // Decoding and then encoding gives one spelling, whether the file wrote the name raw
            // or encoded: "a b.mp3" and "a%20b.mp3" both become "a%20b.mp3".
            out += std::string(kSoundScheme) + PercentEncoded(PercentDecoded(value.substr(8)));
        } else {
            // Any other address is kept as written.
            out.append(value);
        }
        done = end;
    }
    out.append(text, std::min(done, text.size()));
    return out;
}

} // namespace lexivo
