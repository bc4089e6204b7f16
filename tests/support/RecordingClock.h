// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemClock.h"

#include <QList>

#include <functional>

namespace tolvex::test {

/// The real clock, with every pause written down and an optional look at the
/// program while it is paused.
class RecordingClock final : public Clock {
public:
    std::uint32_t tickCount() const override { return m_real.tickCount(); }
    void pause(int milliseconds) override
    {
        pauses << milliseconds;
        if (duringPause)
            duringPause(milliseconds);
        m_real.pause(milliseconds);
    }
    void processEvents() override { m_real.processEvents(); }

    QList<int> pauses;
    std::function<void(int)> duringPause;

private:
    SystemClock m_real;
};

} // namespace tolvex::test
