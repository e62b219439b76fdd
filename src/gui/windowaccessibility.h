// SPDX-License-Identifier: MIT
// How the program's own top-level windows built on a plain QWidget (the reading window, the help
// window, the progress window) present themselves to assistive technology. Qt gives such a widget
// the role "client", which AT-SPI reports as "filler", so a screen reader would not announce a
// window at all; these windows get the role "window" (AT-SPI "frame") with their title as their
// accessible name.
#pragma once

#include <QString>

class QWidget;

namespace lexivo {

/// Gives window its title, an accessible name of the same text and the role of a window. May be
/// called again when the title changes.
void presentAsWindow(QWidget &window, const QString &title);

} // namespace lexivo
