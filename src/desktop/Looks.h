// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>

namespace tolvex {

/// A colour stored the Windows way: red in the low byte, then green, then blue
/// (10453873 is red 113, green 131, blue 159).
inline QColor windowsColor(int rgb)
{
    return QColor::fromRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

/// The colours the windows are drawn in.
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
} // namespace colors

/// The forms were laid out for a small sans-serif face measured in pixels; the
/// desktop's own sans-serif stands in for it at the same pixel height.
QFont formFont(int pixelHeight = 11, bool bold = false);

} // namespace tolvex
