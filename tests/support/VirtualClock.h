// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QList>
#include <QQueue>

#include <functional>

namespace tolvex::test {

/// A clock that never sleeps: time moves only when the program waits. A
/// pause moves it on by the pause; each round of pending events moves it on
/// by one frame, as a real round would take about that long. Tick readings
/// can be scripted instead, to put the counter where a test wants it. Every
/// pause is written down, and a test may look at the program while it is
/// paused or while it lets events run.
class VirtualClock final : public Clock {
public:
    std::uint32_t tickCount() const override
    {
        ++tickReads;
        if (!scriptedTicks.isEmpty())
            return scriptedTicks.dequeue();
        return now;
    }
    void pause(int milliseconds) override
    {
        pauses << milliseconds;
        if (duringPause)
            duringPause(milliseconds);
        if (milliseconds > 0)
            now += static_cast<std::uint32_t>(milliseconds);
    }
    /// Pauses and runs the action at once, unless the test holds such
    /// actions back (holdLater) to run them itself.
    void runLater(int milliseconds, QObject* context, std::function<void()> action) override
    {
        static_cast<void>(context);
        if (holdLater) {
            pauses << milliseconds;
            heldActions << std::move(action);
            return;
        }
        pause(milliseconds);
        action();
    }
    void processEvents() override
    {
        ++eventRounds;
        if (duringEvents)
            duringEvents(eventRounds);
        if (runsEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        now += frameMs;
    }

    std::uint32_t now = 1000;
    std::uint32_t frameMs = 16;
    /// Readings the counter gives before it follows `now` again.
    mutable QQueue<std::uint32_t> scriptedTicks;
    /// Whether a round of events runs the application's real pending events.
    bool runsEvents = true;
    /// Runs at every round of events, with the round's number (from 1): lets a
    /// test act while the program waits.
    std::function<void(int)> duringEvents;
    /// Runs at every pause, with its length, before time moves on.
    std::function<void(int)> duringPause;

    QList<int> pauses;
    bool holdLater = false;
    QList<std::function<void()>> heldActions;
    int eventRounds = 0;
    mutable int tickReads = 0;
};

} // namespace tolvex::test
