// SPDX-License-Identifier: GPL-3.0-or-later
#include "Looks.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QPalette>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace tolvex {

// Makes the fonts, named menu parts, tab style and palettes that give the windows their look. The
// menu helpers pass what Qt creates through named and return it, so callers can go on setting it
// up. The colour helpers change a copy of the widget's palette and set it back, which leaves the
// other roles as they were.
QFont formFont(int pixelHeight, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QAction* addNamedAction(QMenu* menu, const char* name, const QString& caption)
{
    return named(menu->addAction(caption), name);
}

QAction* addNamedSeparator(QMenu* menu, const char* name)
{
    return named(menu->addSeparator(), name);
}

QAction* addNamedSeparator(QToolBar* bar, const char* name)
{
    return named(bar->addSeparator(), name);
}

QMenu* newNamedMenu(QWidget* parent, const char* name, const QString& title)
{
    auto* menu = named(new QMenu(title, parent), name);
    named(menu->menuAction(), name);
    return menu;
}

QString flatTabStyle(const QColor& text, int verticalPadding, int horizontalPadding)
{
    // The markers are filled in order: colour, vertical, then horizontal padding, so 2 and 6 give
    // "padding: 2px 6px".
    return QStringLiteral("QTabBar::tab { color: %1; padding: %2px %3px; margin: 1px;"
                          " border: 1px solid #8a96a8; border-radius: 2px;"
                          " background: palette(button); }"
                          "QTabBar::tab:selected { background: #c3ccd9; }"
                          "QTabBar::tab:hover { background: #e2e8f0; }")
        .arg(text.name())
        .arg(verticalPadding)
        .arg(horizontalPadding);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Labels, buttons and text fields draw their text with different roles; setting all three
        // makes this work for each kind.
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, color);
    }
    widget->setPalette(palette);
}

void paintTextArea(QWidget* widget, const QColor& background)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    // A disabled text area (an input line halted by the flood stop) is
    // greyed: paler, with grey text, so that it looks as closed as it is.
    const QColor greyed = QColor::fromHsl(background.hslHue(), background.hslSaturation() / 3,
                                          std::min(255, background.lightness() + 60));
    // The grey keeps the hue with a third of the saturation. Its lightness is held at 255, so a
    // background of 200 gives 255 and not 260.
    palette.setColor(QPalette::Disabled, QPalette::Base, greyed);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(96, 96, 96));
    widget->setPalette(palette);
}

} // namespace tolvex
