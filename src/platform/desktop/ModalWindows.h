// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QWidget>

namespace tolvex {

/// For a modal window's changeEvent: a modal window is never left minimised.
/// It holds every other window of the program while it is open, so minimised
/// it would leave the user a program that answers no click and shows nothing
/// to close. Some window managers offer to minimise it whatever it asks for;
/// it comes back at once.
void keepModalWindowShown(QWidget& window, const QEvent& event);

/// The window the user is in, which a box or dialog opened now belongs with:
/// the active window of the program when it stays on top; else a shown window
/// that stays on top (they cover the others); else the active window; else
/// the window the box concerns.
QWidget* userWindow(QWidget* concerns);

/// Before a box or dialog is shown: owned by (transient for) `owner`, so that
/// the window manager keeps it above that window, and on top itself while any
/// other window of the program stays on top, which would cover it otherwise.
void ownBoxBy(QWidget& box, QWidget* owner);

/// Once the box is really on the screen (mapped and exposed), raises it and
/// gives it the keyboard, so that nobody types into a box they cannot see.
void bringForwardWhenShown(QWidget& box);

} // namespace tolvex
