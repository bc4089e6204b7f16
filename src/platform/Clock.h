// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tolvex {

/// Time as the program sees it: a millisecond tick counter, blocking pauses of
/// the GUI thread, and a way to let pending events run while waiting.
class Clock {
public:
    virtual ~Clock() = default;

    /// Milliseconds since some fixed point; wraps like a 32-bit counter.
    virtual std::uint32_t tickCount() const = 0;

    /// Blocks the calling thread; no events are processed meanwhile.
    virtual void pause(int milliseconds) = 0;
    /// Holds the user's input for the time, while the window system's own
    /// events (windows mapped, exposed, painted), timers and other events go
    /// on: a pause that leaves shown windows drawn.
    virtual void pauseWhileDrawing(int milliseconds) { pause(milliseconds); }

    /// Runs every event that is pending on the GUI thread, then returns.
    virtual void processEvents() = 0;
};

} // namespace tolvex
