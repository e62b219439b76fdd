// SPDX-License-Identifier: MIT
// The entry page: an entry's stored text turned into HTML (UTF-8) by rules per dictionary kind,
// for the window's display and lexivo-cli `show --format html`.
//
// The bundled dictionaries are known by their files (index.hy1…, index.zd, index.gs, index.sc,
// index.xhy), so renaming one keeps its page. Their pages set the headword large, the pinyin
// tone-marked (each syllable coloured by its tone when asked), the numbered senses as a list,
// labels ("繁体：", "部首：", …) apart from their values, and the words a text names as links
// ("lexivo:" and the word, percent-encoded). Every other dictionary gets the plain page: the
// entry's text exactly as the display has always shown it. Whatever the rules did not make is
// escaped, so an explanation that looks like markup shows as the text it is.
//
// MDict entries keep their own HTML; SafeMdictHtml only removes scripts and turns their
// entry://, bword:// and sound:// links into the page's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lexivo {

enum class PageKind
{
    Plain,          // any dictionary the rules do not know: the text as it is
    ChineseEnglish, // 汉英词典: readings "pinyin　繁体：X", numbered senses, X[pinyin] references
    Characters,     // 汉字字典: "label：value" lines
    Poems,          // 古诗文选, 全宋词: a "〔dynasty〕author" line, then the poem's lines
    Sayings,        // 歇后语: "riddle——answer" lines
};

/// The kind of page of a dictionary, from its index file's value as the descriptor gives it.
PageKind PageKindOf(std::string_view indexValue);

struct PageStyle
{
    bool ToneColours = false; // pinyin syllables red, orange, green, blue, grey by tone 1-4 and neutral
};

/// The scheme of a link that looks a word up, and of one that plays a sound of an MDict dictionary.
inline constexpr std::string_view kWordScheme = "lexivo:";
inline constexpr std::string_view kSoundScheme = "lexivo-sound:";

/// Text (UTF-8) as HTML: &, <, >, " escaped, CR dropped, each LF "<br>\n".
std::string EscapedHtml(std::string_view text);

/// One entry's page as an HTML fragment (UTF-8); title and content as stored bytes (GB18030).
std::string EntryPageHtml(PageKind kind, std::string_view title, std::string_view content, const PageStyle &style = {});

/// A section of the page under another dictionary's name (UTF-8): a rule, the name, the entry.
std::string PageSectionHtml(std::string_view dictionaryName, std::string_view entryHtml);

/// A whole HTML document around a page, for a browser.
std::string PageDocument(std::string_view title, std::string_view body);

/// The href of a link that looks word (UTF-8) up.
std::string WordLink(std::string_view word);

/// The word (UTF-8) a link looks up: "lexivo:", "entry://" or "bword://" and the word,
/// percent-decoded; nullopt for any other address or an empty word.
std::optional<std::string> LinkedWord(std::string_view href);

/// The resource name (UTF-8) of a "lexivo-sound:" link; nullopt for any other address.
std::optional<std::string> LinkedSound(std::string_view href);

/// An MDict entry's HTML for the page: <script> elements removed, style sheets linked as
/// <link rel="stylesheet" type="text/css" href="…"/> (other <link> elements removed),
/// entry://word and bword://word links made word links, sound://name links made sound links; the
/// rest as the author wrote it.
std::string SafeMdictHtml(std::string_view html);

} // namespace lexivo
