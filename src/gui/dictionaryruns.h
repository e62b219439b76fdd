// SPDX-License-Identifier: MIT
// The work on the shelf's dictionaries that the management dialog starts, each run with its
// progress window and its message over the main window: a new empty dictionary, the import of
// tagged text into a slot, the import of a dictionary of another format into new slots, and the
// export of a slot as tagged text. The main window is told of the dictionaries added and of the
// imports under way (windowservices.h).
#pragma once

#include "store/encoding.h"

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace lexivo {

class DictionaryShelf;
class UiServices;
class WindowServices;

class DictionaryRuns
{
public:
    /// window is the main window: the progress windows and the messages belong to it.
    DictionaryRuns(DictionaryShelf &shelf, WindowServices &main, UiServices &ui, QWidget &window);

    /// A slot is free for a new dictionary.
    bool canCreateDictionary() const;
    /// A new empty dictionary in the next slot, with its menu item. Raises AppError when its
    /// descriptor cannot be written (the dictionary exists all the same).
    void createDictionary(const QString &name);
    /// Imports a tagged text file into a slot with a progress window, reading it in the given
    /// encoding (Auto: recognised); the result is shown. Refused while the window is busy.
    void importDictionary(int32_t slot, const QString &sourcePath, TextEncoding encoding = TextEncoding::Auto);
    /// Imports a dictionary of another format (CC-CEDICT, StarDict, dictd) into new slots named
    /// after name (empty: the source's own name), with a progress window; the new slots get their
    /// menu items and the outcome is shown. Returns the slots made; none while the window is busy.
    std::vector<int32_t> importOtherFormat(const QString &sourcePath, const QString &name);
    /// Adds the MDict dictionary (.mdx) at path, read where it lies: the new slot gets its menu
    /// item and the outcome is shown. Refused while the window is busy.
    void addMdict(const QString &path);
    /// Exports a slot as tagged text in the given encoding with a progress window; a failure is shown.
    void exportDictionary(int32_t slot, const QString &targetPath, TextEncoding encoding = TextEncoding::Gb18030);

private:
    DictionaryShelf &m_shelf;
    WindowServices &m_main;
    UiServices &m_ui;
    QWidget &m_window;
};

} // namespace lexivo
