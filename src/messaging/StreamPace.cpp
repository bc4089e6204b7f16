// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamPace.h"

#include <algorithm>

namespace tolvex {

std::chrono::milliseconds StreamPace::next(qint64 charged, std::chrono::nanoseconds since,
                                           bool drained, qint64 room)
{
    const double seconds = std::max(std::chrono::duration<double>(since).count(), 1e-9);
    const auto pace = static_cast<qint64>(static_cast<double>(std::max<qint64>(charged, 0)) / seconds);
    m_bytesPerSecond = std::max(pace, m_bytesPerSecond / 2);
    const double intervalSeconds = std::chrono::duration<double>(Interval).count();
    const bool fillsBuffer = static_cast<double>(m_bytesPerSecond) * 2 * intervalSeconds >
                             static_cast<double>(room) / 2;
    return drained && !fillsBuffer ? Interval : std::chrono::milliseconds(0);
}

} // namespace tolvex
