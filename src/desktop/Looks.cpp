// SPDX-License-Identifier: GPL-3.0-or-later
#include "Looks.h"

#include <QFontDatabase>

namespace tolvex {

// Gives the desktop's general font a height in pixels, so its own point size is overridden.
QFont formFont(int pixelHeight, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace tolvex
