// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tolvex {

/// A media player running beside the program, reached the way the program
/// has always known it: its main window is found by its window class, it obeys
/// command numbers, and its window title tells what it plays. The player is
/// looked up anew for every command.
class MediaPlayer {
public:
    /// The player's command numbers.
    enum Command : int {
        Previous = 40044,
        Play = 40045,
        Stop = 40047,
        Next = 40048,
    };

    virtual ~MediaPlayer() = default;

    /// The player window of that class, or an empty name when no player runs.
    virtual QString findWindow(const QString& className) = 0;

    /// Sends a command number to the window and returns once the player has
    /// handled it. An empty window name, or a number the player does not know,
    /// does nothing.
    virtual void sendCommand(const QString& window, int command) = 0;

    /// The window's title; empty when it has none or the player has gone.
    virtual QString windowTitle(const QString& window) = 0;
};

} // namespace tolvex
