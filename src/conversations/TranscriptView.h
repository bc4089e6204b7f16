// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>

namespace tolvex {

/// The read-only transcript of a conversation or of the board: plain lines,
/// never markup, on a coloured background, with a vertical scroll bar only.
class TranscriptView : public QPlainTextEdit {
    Q_OBJECT
public:
    TranscriptView(const QColor& background, QWidget* parent);

    /// Appends one line as plain text; characters that would break it over
    /// several lines of the view become blanks. The view does not move by
    /// itself: its window asks for the scroll after each change (postScroll).
    void appendLine(const QString& line);
    void appendLines(const QStringList& lines);

    /// Asks the view to follow a change once the current handler has
    /// finished: by one line, or, when it showed the end before the change,
    /// as far as the newest line even if that line wrapped.
    void postScroll();

private:
    /// Whether the view showed the end the last time its position moved; a
    /// growing text does not change it.
    bool m_showedEnd = true;
};

} // namespace tolvex
