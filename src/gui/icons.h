// SPDX-License-Identifier: MIT
// Pictures of the windows: taken from the desktop's icon theme when it has them, otherwise the
// program's own pictures (resource prefix ":/icons"), so no button is ever blank.
#pragma once

#include <QIcon>

namespace lexivo {

enum class Picture
{
    Program,
    Find,
    OnTop,
    Options,
    Manage,
    Favourites,
    Lookup,
    Font,
    Sanskrit,
    Print,
    Save,
    Help,
    Row,
    RowSelected
};

/// The theme's icon for the picture, or the program's own.
QIcon themeIcon(Picture picture);
/// Always the program's own picture.
QIcon ownIcon(Picture picture);

} // namespace lexivo
