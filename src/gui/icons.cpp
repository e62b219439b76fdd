// SPDX-License-Identifier: MIT
#include "icons.h"

#include <QString>

namespace lexivo {

namespace {

// Each picture has a theme icon name and a file name under ":/icons/".
struct PictureNames
{
    const char *Theme;    // freedesktop icon name
    const char *Resource; // the program's own picture
};

PictureNames namesOf(Picture picture)
{
    switch (picture) {
    case Picture::Program:
        return {"accessories-dictionary", "lexivo.png"};
    case Picture::Find:
        return {"edit-find", "find.png"};
    case Picture::OnTop:
        return {"window-pin", "ontop.png"};
    case Picture::Options:
        return {"preferences-system", "options.png"};
    case Picture::Manage:
        return {"accessories-dictionary", "manage.png"};
    case Picture::Favourites:
        return {"starred", "favourites.png"};
    case Picture::Lookup:
        return {"edit-find-replace", "lookup.png"};
    case Picture::Font:
        return {"preferences-desktop-font", "font.png"};
    case Picture::Sanskrit:
        return {"format-text-italic", "sanskrit.png"};
    case Picture::Print:
        return {"document-print", "print.png"};
    case Picture::Save:
        return {"document-save-as", "save.png"};
    case Picture::Help:
        return {"help-contents", "help.png"};
    case Picture::Row:
        return {"lexivo-row", "row.png"};
    case Picture::RowSelected:
        return {"lexivo-row-selected", "row-selected.png"};
    }
    // This is reached only for a value outside the enum; the empty theme name makes themeIcon
    // return the program's own picture.
    return {"", "lexivo.png"};
}

} // namespace

QIcon ownIcon(Picture picture)
{
    // For example, Picture::Find gives ":/icons/find.png".
    return QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(namesOf(picture).Resource));
}

QIcon themeIcon(Picture picture)
{
    const QIcon own = ownIcon(picture);
    const QString theme = QString::fromLatin1(namesOf(picture).Theme);
    // When the theme lacks the icon, the own picture is returned directly. Otherwise fromTheme
    // still gets it as the fallback.
    if (theme.isEmpty() || !QIcon::hasThemeIcon(theme)) {
        return own;
    }
    return QIcon::fromTheme(theme, own);
}

} // namespace lexivo
