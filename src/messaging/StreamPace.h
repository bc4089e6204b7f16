// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>

namespace tolvex {

/// How long a stream of datagrams may gather in the listening socket before
/// the next read. Waking for every datagram costs more than handing it over;
/// gathered for an interval, one read brings all that came meanwhile. But the
/// system drops what does not fit into the socket's receive buffer, so a
/// stream that would fill much of it meanwhile is read at once instead.
class StreamPace {
public:
    /// The longest a datagram of a stream waits before it is read.
    static constexpr std::chrono::milliseconds Interval{1};
    /// What the system counts for a datagram in a receive buffer beyond its
    /// bytes (its bookkeeping), a little above what Linux counts: the default
    /// buffer of 208 KB holds 256 small datagrams.
    static constexpr qint64 ChargePerDatagram = 1024;

    /// Takes what a read brought, as the buffer counts it (`charged` bytes),
    /// the time `since` the read before it, whether it emptied the socket,
    /// and the buffer's size (`room`); returns how long the next read waits:
    /// Interval, or none when datagrams still wait or when two intervals (the
    /// clock may be late) at the pace of late would fill half the buffer.
    std::chrono::milliseconds next(qint64 charged, std::chrono::nanoseconds since, bool drained,
                                   qint64 room);

    /// How long the pace of a read is remembered: it counts half after this
    /// long, a quarter after twice as long.
    static constexpr std::chrono::milliseconds HalfLife{10};

    /// How fast the buffer filled of late, in bytes a second: the last
    /// read's pace, or the paces before it as remembered when one of them
    /// was faster, so that a read soon after the last, which brings little,
    /// does not make a flood look slow.
    qint64 bytesPerSecond() const { return m_bytesPerSecond; }

private:
    qint64 m_bytesPerSecond = 0;
};

} // namespace tolvex
