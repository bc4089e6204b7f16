// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace tolvex {

/// The program's own top-level windows as the transparency component and the
/// forms reach them: found by their title, made more or less opaque, placed
/// by a window manager or not.
class TopLevelWindows {
public:
    virtual ~TopLevelWindows() = default;

    /// The program's top-level window with this title (letter case aside),
    /// shown or hidden; none when no window has it.
    virtual QWidget* findWindow(const QString& title) const = 0;

    /// Sets the window's opacity: 0 transparent to 255 opaque. A null window
    /// is ignored. May throw when the window system refuses.
    virtual void setOpacity(QWidget* window, std::uint8_t alpha) = 0;

    /// Whether a window manager frames, places and maximises the windows.
    /// Without one a window is exactly where and as large as the program
    /// puts it.
    virtual bool managed() const = 0;
};

} // namespace tolvex
