// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptBuffer.h"

#include "TextBounds.h"
#include "TranscriptLines.h"

#include <algorithm>
#include <utility>

namespace tolvex {

namespace {

// Collects transcript lines within a bound on lines and bytes. append cuts the new line, then
// drops old ones until it fits; from the first drop on, the note is counted too, though it is not
// stored among the lines.
qsizetype noteBytes()
{
    static const qsizetype bytes = textBytes(transcript::olderLinesDropped());
    return bytes;
}

} // namespace

qsizetype TranscriptBound::lineLength() const
{
    // The note takes 65 characters, 130 bytes, so a bound of 1000 bytes leaves 435 characters. A
    // bound smaller than the note gives 0, not a negative length.
    return std::max<qsizetype>((bytes - noteBytes()) / qsizetype(sizeof(QChar)), 0);
}

QString lineWithin(const QString& line, const TranscriptBound& bound)
{
    return cutText(line, bound.lineLength());
}

TranscriptBuffer::TranscriptBuffer(TranscriptBound bound) : m_bound(bound)
{
    // The note and one line always fit.
    m_bound.lines = std::max(m_bound.lines, 2);
}

qsizetype TranscriptBuffer::bytes() const
{
    return m_bytes + (m_droppedAny ? noteBytes() : 0);
}

bool TranscriptBuffer::full(qsizetype adding) const
{
    const int lines = count() + (m_droppedAny ? 1 : 0);
    return lines + 1 > m_bound.lines || bytes() + adding > m_bound.bytes;
}

void TranscriptBuffer::append(const QString& line)
{
    const QString kept = lineWithin(line, m_bound);
    const qsizetype adding = textBytes(kept);
    // Asked anew after each drop, as the first one brings in the note: with a bound of 2 lines,
    // two held and a third coming, both go. An empty list ends the loop, since no drop could help
    // any more.
    while (!m_lines.isEmpty() && full(adding))
        dropOldest();
    m_lines.append(kept);
    m_bytes += adding;
}

bool TranscriptBuffer::dropOldest()
{
    if (m_lines.isEmpty())
        return false;
    m_bytes -= textBytes(m_lines.constFirst());
    m_lines.removeFirst();
    m_droppedAny = true;
    return true;
}

QStringList TranscriptBuffer::take()
{
    QStringList taken = std::exchange(m_lines, {});
    m_bytes = 0;
    m_droppedAny = false;
    return taken;
}

} // namespace tolvex
