// SPDX-License-Identifier: MIT
// Where stored text (GBK/GB18030 bytes) meets Qt's strings. Every byte figure the window shows or
// checks is counted on the stored bytes, never on UTF-16 code units.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace lexivo {

/// Stored bytes for the screen.
QString toQt(std::string_view stored);

/// Screen text to stored bytes.
std::string toStored(const QString &text);

/// Text taken from a multi-line display: its paragraph separators (U+2029) and line feeds become
/// CR LF, as they stand in stored text.
QString withStoredLineEnds(const QString &text);

/// Stored text with CR LF (and lone CR) turned into the line feeds a Qt text box uses.
QString withScreenLineEnds(const QString &text);

/// Length in stored bytes of a text, line ends counted as CR LF (two bytes).
size_t storedLength(const QString &text);

/// The program's own UTF-8 text (messages.h) for the screen.
QString utf8ToQt(std::string_view utf8);

/// A path as the file system holds it, for the screen.
QString pathForScreen(const std::string &path);

/// A path given by the user as it is handed to the file system.
std::string localPath(const QString &path);

} // namespace lexivo
