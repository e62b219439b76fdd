// SPDX-License-Identifier: MIT
// What the window program sets up before its first window: Qt's own Chinese texts for the
// standard dialogs and buttons, and the fonts that Chinese characters fall back to when the
// window's font has no glyph for them (most of the character dictionary's headwords lie beyond
// the Basic Multilingual Plane, where a common Chinese font has none).
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace lexivo {

/// The family every window of the program asks for; the system rarely has it, so it stands for
/// the first installed of hanFallbackFamilies().
inline constexpr char16_t kWindowFace[] = u"宋体";

/// Loads Qt's own Simplified Chinese texts (file dialogs, print and font dialogs, the buttons of
/// every question), whatever the user's locale: the program speaks Chinese throughout. False when
/// the translation file is not installed (the dialogs then stay in English).
bool installQtTranslations(QCoreApplication &application);

/// The installed families that together cover Chinese characters up to CJK Extension G, in the
/// order they are tried: a common font for the usual characters first, then the fonts of the
/// extensions.
QStringList hanFallbackFamilies();

/// Makes kWindowFace stand for hanFallbackFamilies() and gives the application's font (pop-ups,
/// menus, tool tips) the same fall-back.
void installHanFallbacks();

/// font asking for its own family first and then the fall-back families, so a character its
/// family lacks is drawn in the first one that has it.
QFont withHanFallbacks(QFont font);

} // namespace lexivo
