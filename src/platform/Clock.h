// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

class QObject;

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
    /// Runs `action` once `milliseconds` have passed, unless `context` is gone
    /// by then. By default it pauses and runs it at once; the real clock
    /// returns at once and runs it from the event loop, which goes on meanwhile.
    virtual void runLater(int milliseconds, QObject* context, std::function<void()> action)
    {
        static_cast<void>(context);
        pause(milliseconds);
        action();
    }

    /// Runs every event that is pending on the GUI thread, then returns.
    virtual void processEvents() = 0;
};

} // namespace tolvex
