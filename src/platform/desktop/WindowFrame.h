// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>

#include <optional>

class QWindow;

namespace tolvex {

/// The frame a window manager drew around a shown top-level window, read from
/// the window system each time it is asked. Qt keeps the frame it last read
/// and reads it again only when the window is told of a change, which a window
/// manager that frames a window in its own time (Weston's, for XWayland) does
/// not always tell. None (an empty frame) while the frame is being changed and
/// does not add up; nothing where the window system cannot be asked (off X11):
/// there Qt's frame is all there is.
std::optional<QMargins> frameFromWindowSystem(const QWindow& window);

} // namespace tolvex
