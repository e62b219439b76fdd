// SPDX-License-Identifier: MIT
// The look-ups of reading text word by word, over the shelf, for the reading window and the "取词"
// pop-up: a text split over the ticked dictionaries, the headwords that begin a text, and short
// previews of a word's entries. Splitting follows the main window's "简繁通查"; while the window
// is busy nothing is looked up.
#pragma once

#include "search/shelf.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lexivo {

class WindowServices;

/// Splits a text over the ticked dictionaries, folded as the main window's "简繁通查" says.
DictionaryShelf::SplitOutcome splitText(DictionaryShelf &shelf, const WindowServices &main, const QString &text);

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
