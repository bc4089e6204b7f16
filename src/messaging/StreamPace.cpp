// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamPace.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

std::chrono::milliseconds StreamPace::next(qint64 charged, std::chrono::nanoseconds since,
                                           bool drained, qint64 room)
{
    const double seconds = std::max(std::chrono::duration<double>(since).count(), 1e-9);
    const double pace = static_cast<double>(std::max<qint64>(charged, 0)) / seconds;
    // The pace of late halves every HalfLife: a read that brings little,
    // because it came soon after the last, does not make a flood look slow.
    const double halfLives = seconds / std::chrono::duration<double>(HalfLife).count();
    const double remembered = static_cast<double>(m_bytesPerSecond) * std::exp2(-halfLives);
    m_bytesPerSecond = static_cast<qint64>(std::max(pace, remembered));
    const double intervalSeconds = std::chrono::duration<double>(Interval).count();
    const bool fillsBuffer =
        static_cast<double>(m_bytesPerSecond) * 2 * intervalSeconds > static_cast<double>(room) / 2;
    return drained && !fillsBuffer ? Interval : std::chrono::milliseconds(0);
}

} // namespace tolvex
