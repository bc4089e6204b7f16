// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemVersion.h"

namespace tolvex {

/// The version record of the desktop the program runs on. The program makes
/// windows translucent only where the record says "Windows NT 5"; on Linux
/// that is where the window system really draws top-level windows translucent:
/// on X11 while a compositing manager runs (it owns the selection _NET_WM_CM_Sn
/// of the screen) that honours a window's opacity (Weston's window manager for
/// XWayland claims the selection and does not); on Wayland where Qt's plugin
/// sets a window's opacity (Qt 6.4's does not: Wayland has no request for it).
/// Anywhere else (X11 without one, the offscreen platform, a bare framebuffer)
/// it reports a version that no test accepts. The window system is asked anew
/// every time, so a compositing manager started or stopped while the program
/// runs counts from the next question on.
class WindowSystemVersion final : public SystemVersion {
public:
    int platformId() const override;
    int majorVersion() const override;

    /// Whether top-level windows can be translucent at this moment.
    static bool windowsCanBeTranslucent();

    /// Whether a window manager frames, places and maximises top-level
    /// windows (on X11 it owns the selection WM_Sn of the screen; on Wayland
    /// the compositor always does). Without one a window is where and as
    /// large as the program puts it.
    static bool windowManagerRuns();
};

} // namespace tolvex
