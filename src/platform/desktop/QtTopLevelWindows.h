// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TopLevelWindows.h"

namespace tolvex {

/// The application's own top-level widgets; opacity through the window
/// system (on X11 the _NET_WM_WINDOW_OPACITY hint that a compositing manager
/// honours). A window that has no native window yet takes the opacity when
/// it gets one.
class QtTopLevelWindows final : public TopLevelWindows {
public:
    QWidget* findWindow(const QString& title) const override;
    void setOpacity(QWidget* window, std::uint8_t alpha) override;
    bool managed() const override;
};

} // namespace tolvex
