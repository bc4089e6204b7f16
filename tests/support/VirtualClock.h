// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QList>

#include <functional>

namespace tolvex::test {

/// A clock on which no time passes by itself: a pause advances it at once,
/// without sleeping, and every round of pending events advances it by a
/// display frame, as the real tick counter does. Fades and start-up pauses
/// take no time in tests; every pause is written down, and a test may look at
/// the program while it is paused.
class VirtualClock final : public Clock {
public:
    static constexpr std::uint32_t FrameMs = 16;

    std::uint32_t tickCount() const override { return m_now; }
    void pause(int milliseconds) override
    {
        pauses << milliseconds;
        if (duringPause)
            duringPause(milliseconds);
        if (milliseconds > 0)
            m_now += static_cast<std::uint32_t>(milliseconds);
    }
    void processEvents() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_now += FrameMs;
    }

    /// Moves the clock, as a test's own time passing.
    void advance(std::uint32_t milliseconds) { m_now += milliseconds; }

    QList<int> pauses;
    std::function<void(int)> duringPause;

private:
    std::uint32_t m_now = 0;
};

} // namespace tolvex::test
