// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Limits.h"

#include <QString>
#include <QStringList>

namespace tolvex {

/// How much one transcript keeps: its newest lines, at most `lines` of them
/// and `bytes` of text, whichever bound comes first. Once older lines have
/// gone, the note transcript::olderLinesDropped() stands on top in their
/// place and counts like a line.
struct TranscriptBound {
    int lines = limits::TranscriptLines;
    qsizetype bytes = limits::TranscriptBytes;

    /// The longest line taken whole: the whole bound, less room for the note.
    qsizetype lineLength() const;
};

/// A line as a transcript takes it: whole when it fits the bound alone,
/// otherwise cut to fit (see cutText).
QString lineWithin(const QString& line, const TranscriptBound& bound);

/// The lines of a transcript that nobody shows yet, kept as a transcript
/// keeps them: the same lines, dropped and cut by the same bound, so that
/// the window that takes them over keeps all of them.
class TranscriptBuffer {
public:
    explicit TranscriptBuffer(TranscriptBound bound = {});

    /// Appends a line (cut when it alone exceeds the bound); the oldest lines
    /// go, whole, until it fits.
    void append(const QString& line);

    /// Drops the oldest line; false when there is none.
    bool dropOldest();

    /// The lines kept, the note not among them.
    int count() const { return static_cast<int>(m_lines.size()); }
    /// The bytes kept, the note's included once older lines went.
    qsizetype bytes() const;
    /// The bytes of the lines alone.
    qsizetype linesBytes() const { return m_bytes; }
    /// Whether older lines went since the last take.
    bool droppedAny() const { return m_droppedAny; }

    /// The lines kept, oldest first, the note not among them.
    QStringList lines() const { return m_lines; }

    /// Hands the lines over and starts afresh.
    QStringList take();

private:
    bool full(qsizetype adding) const;

    TranscriptBound m_bound;
    // A list drops its first item without moving the others, and costs a
    // conversation with one line next to nothing.
    QStringList m_lines;
    qsizetype m_bytes = 0;
    bool m_droppedAny = false;
};

} // namespace tolvex
