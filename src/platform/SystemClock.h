// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <QElapsedTimer>

namespace tolvex {

/// The real clock. Its tick counter advances once per display frame, in
/// steps of FrameMs, as desktop tick counters traditionally did: a fade waits
/// for the counter's next advance after every step, so a fade of 51 steps
/// takes most of a second, as it is meant to, rather than flashing by in a
/// twentieth of one on a millisecond counter.
class SystemClock final : public Clock {
public:
    /// One frame at 60 frames a second, rounded down.
    static constexpr std::uint32_t FrameMs = 16;

    SystemClock();
    /// Milliseconds since the clock was made, rounded down to a whole frame.
    std::uint32_t tickCount() const override;
    void pause(int milliseconds) override;
    void pauseWhileDrawing(int milliseconds) override;
    void processEvents() override;

private:
    QElapsedTimer m_started;
};

} // namespace tolvex
