// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the windows look, in one place: their colours and fonts, and the small
// helpers that give every control its name.

#include <QColor>
#include <QFont>
#include <QString>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tolvex {

/// A colour stored the Windows way: red in the low byte, then green, then blue
/// (10453873 is red 113, green 131, blue 159).
inline QColor windowsColor(int rgb)
{
    return QColor::fromRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

/// The colours the windows are drawn in, stored the Windows way.
namespace colors {
inline constexpr int Slate = 10453873;     ///< lists and the board: red 113, green 131, blue 159
inline constexpr int PaleSlate = 12364188; ///< the board's input line
inline constexpr int DarkSlate = 8086355;  ///< the board's user list
/// a conversation's input line: red 80, green 95, blue 118
inline constexpr int MidSlate = 7757648;
/// the board's placement box: red 60, green 70, blue 87
inline constexpr int DeepSlate = 5719612;
/// the text of the board's placement box: red 170, green 181, blue 198
inline constexpr int MistSlate = 13022634;
inline constexpr int Navy = 0x800000;
inline constexpr int Maroon = 0x000080;
inline constexpr int Silver = 0xC0C0C0;
inline constexpr int Yellow = 0x00FFFF;
} // namespace colors

/// The forms were laid out for a small sans-serif face measured in pixels; the
/// desktop's own sans-serif stands in for it at the same pixel height.
QFont formFont(int pixelHeight = 11, bool bold = false);

/// Gives a control or component its name, which is also how tests find it.
template <typename Object> Object* named(Object* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

/// A named item at the end of a menu.
QAction* addNamedAction(QMenu* menu, const char* name, const QString& caption);

/// A named separator at the end of a menu or a tool bar.
QAction* addNamedSeparator(QMenu* menu, const char* name);
QAction* addNamedSeparator(QToolBar* bar, const char* name);

/// A named menu; its item in a parent menu carries the same name.
QMenu* newNamedMenu(QWidget* parent, const char* name, const QString& title = {});

/// Page tabs drawn as flat buttons in the given text colour that light up
/// under the mouse.
QString flatTabStyle(const QColor& text, int verticalPadding, int horizontalPadding);

/// Sets a control's text colour; disabled controls keep the desktop's grey.
void setTextColor(QWidget* widget, const QColor& color);

/// Paints a widget's text area in the given colour with black text; greyed
/// while the widget is disabled.
void paintTextArea(QWidget* widget, const QColor& background);

} // namespace tolvex
