// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SystemVersion.h"

namespace tolvex {

/// The version record of the desktop the program runs on. The program makes
/// windows translucent only where the record says "Windows NT 5"; on Linux that
/// is where the window system can give top-level windows an opacity (X11 and
/// Wayland). Anywhere else (the offscreen platform, a bare framebuffer) it
/// reports a version that no test accepts.
class WindowSystemVersion final : public SystemVersion {
public:
    int platformId() const override;
    int majorVersion() const override;

private:
    static bool windowsCanBeTranslucent();
};

} // namespace tolvex
