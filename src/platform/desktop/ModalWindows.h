// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tolvex {

/// For a modal window's changeEvent: a modal window is never left minimised.
/// It holds every other window of the program while it is open, so minimised
/// it would leave the user a program that answers no click and shows nothing
/// to close. Some window managers offer to minimise it whatever it asks for;
/// it comes back at once.
inline void keepModalWindowShown(QWidget& window, const QEvent& event)
{
    if (event.type() != QEvent::WindowStateChange || !window.isModal() || !window.isMinimized())
        return;
    QTimer::singleShot(0, &window, [&window] {
        if (window.isVisible() && window.isMinimized())
            window.showNormal();
    });
}

} // namespace tolvex
