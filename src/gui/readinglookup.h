// SPDX-License-Identifier: MIT
// The look-ups of reading text word by word, over the shelf, for the reading window and the "取词"
// pop-up: a text split over the ticked dictionaries, the headwords that begin a text, and short
// previews of a word's entries. Splitting and every word's look-up follow the main window's
// "简繁通查"; while the window is busy nothing is looked up.
#pragma once

#include "search/shelf.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lexivo {

class WindowServices;

/// Splits a text over the ticked dictionaries, folded as the main window's "简繁通查" says.
DictionaryShelf::SplitOutcome splitText(DictionaryShelf &shelf, const WindowServices &main, const QString &text);

/// The exact search of a word over the ticked dictionaries, folded as "简繁通查" says: how reading
/// looks a word up (the pop-up's previews, the word menu, the main window's list of a clicked word).
SearchRequest wordRequest(const WindowServices &main, const QString &word, int64_t limit);

/// The headwords among the beginnings of a text (1 to kLongestWord characters), shortest first.
QStringList wordsStartingWith(DictionaryShelf &shelf, const WindowServices &main, const QString &text);

/// The first entries of a word, for the pop-up.
struct EntryPreview
{
    QString Dictionary;
    QString Title;
    QString Lines; // the explanation's first lines, joined by line feeds
};
std::vector<EntryPreview> previewWord(DictionaryShelf &shelf, const WindowServices &main, const QString &word,
                                      int maxEntries, int maxLines);

} // namespace lexivo
