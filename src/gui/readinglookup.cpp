// SPDX-License-Identifier: MIT
#include "readinglookup.h"

#include "gbqt.h"
#include "language/wordsplit.h"
#include "store/gbtext.h"
#include "windowservices.h"

#include <QByteArray>

namespace lexivo {

// Split works on UTF-8 bytes, so the text is converted first. Fold follows the main window's
// "简繁通查" at the moment of the call.
DictionaryShelf::SplitOutcome splitText(DictionaryShelf &shelf, const WindowServices &main, const QString &text)
{
    // The string_view points into utf8, which lives until the call returns.
    const QByteArray utf8 = text.toUtf8();
    return shelf.Split(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), {},
                       main.foldsCharacters());
}

SearchRequest wordRequest(const WindowServices &main, const QString &word, int64_t limit)
{
    SearchRequest request;
    // The word is converted to the stored encoding and its case folded before the search, so it is
    // compared the same way stored headwords are.
    request.Query = FoldCase(toStored(word));
    request.Mode = SearchMode::Exact;
    request.Limit = limit;
    request.Fold = main.foldsCharacters();
    return request;
}

QStringList wordsStartingWith(DictionaryShelf &shelf, const WindowServices &main, const QString &text)
{
    QStringList words;
    if (main.isBusy()) {
        return words;
    }
    // Taking UCS-4 code points counts a character outside the BMP as one character, not as two
    // UTF-16 units.
    const QList<uint> characters = text.toUcs4();
    QString prefix;
    // Prefixes grow one character at a time, at most kLongestWord long. Each is searched with a
    // limit of 1, since only whether a hit exists matters. For "中国人" the prefixes "中", "中国" and
    // "中国人" are tried, and those found are kept in that order.
    for (qsizetype i = 0; i < characters.size() && static_cast<size_t>(i) < kLongestWord; ++i) {
        const char32_t character = characters[i];
        if (!IsChineseCharacter(character)) {
            break; // words are looked for inside one run of Chinese characters
        }
        prefix += QString::fromUcs4(&character, 1);
        if (!shelf.Search(wordRequest(main, prefix, 1)).Hits.empty()) {
            words << prefix;
        }
    }
    return words;
}

std::vector<EntryPreview> previewWord(DictionaryShelf &shelf, const WindowServices &main, const QString &word,
                                      int maxEntries, int maxLines)
{
    std::vector<EntryPreview> previews;
    if (main.isBusy() || word.isEmpty()) {
        return previews;
    }
    // maxEntries is passed as the search limit, so at most that many hits are read. An entry that
    // cannot be read is skipped, not shown empty.
    for (const Hit &hit : shelf.Search(wordRequest(main, word, maxEntries)).Hits) {
        std::optional<DictionaryShelf::Entry> entry = shelf.ReadEntry(hit);
        if (!entry) {
            continue;
        }
        // Empty lines are dropped before the first maxLines are kept, so blank lines do not use up
        // the preview.
        const QStringList lines = withScreenLineEnds(toQt(entry->Content)).split(u'\n', Qt::SkipEmptyParts);
        previews.push_back({toQt(shelf.Name(hit.Slot)), toQt(entry->Title), lines.mid(0, maxLines).join(u'\n')});
    }
    return previews;
}

} // namespace lexivo
