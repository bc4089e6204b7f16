// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TranscriptBuffer.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>

namespace tolvex {

/// The read-only transcript of a conversation or of the board: plain lines,
/// never markup, on a coloured background, with a vertical scroll bar only.
///
/// It keeps its newest lines, like a terminal's scrollback, within a bound
/// in lines and in bytes (TranscriptBound): the oldest lines go, whole, when
/// one more would not fit, and the first time they do the note
/// transcript::olderLinesDropped() takes their place on top. A single line
/// larger than the whole bound is cut to fit. While it is hidden nothing is
/// laid out; the view catches up when it is shown.
class TranscriptView : public QPlainTextEdit {
    Q_OBJECT
public:
    TranscriptView(const QColor& background, QWidget* parent);

    /// How much the transcript keeps; the lines it has now stay until the
    /// next one comes.
    void setBound(const TranscriptBound& bound);
    const TranscriptBound& bound() const { return m_bound; }

    /// Puts the note that older lines went on top, when it is not there: for
    /// lines kept elsewhere before the view took them over.
    void markOlderLinesDropped();

    /// Appends one line as plain text; characters that would break it over
    /// several lines of the view become blanks. The view does not move by
    /// itself: its window asks for the scroll after each change (postScroll).
    void appendLine(const QString& line);
    void appendLines(const QStringList& lines);

    /// Asks the view to follow a change once the current handler has
    /// finished: by one line, or, when it showed the end before the change,
    /// as far as the newest line even if that line wrapped. A reader who
    /// scrolled back keeps seeing the same lines move by one line per change,
    /// also when the oldest lines make room for new ones. The scrolls asked
    /// for while the view is hidden are carried out when it is shown.
    void postScroll();

    /// Puts a window's command below the standard items (copy, select all)
    /// of the context menu.
    void addToContextMenu(QAction* action);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<QAction*> m_contextActions;
    void followText(bool follow);
    void scrollAsAsked();
    /// Drops the oldest lines, never the newest, until the text is within
    /// the bound.
    void keepWithinBound(QTextCursor& cursor);
    bool noted() const;

    TranscriptBound m_bound;

    /// Whether the view showed the end the last time its position moved; a
    /// growing text does not change it.
    bool m_showedEnd = true;
    /// Scrolls asked for and not yet carried out; the lines of the view that
    /// the oldest text took with it when it went meanwhile, and where the
    /// view stood before that.
    int m_stepsAsked = 0;
    int m_linesDropped = 0;
    int m_positionBeforeDrops = 0;
    bool m_scrollPosted = false;
};

} // namespace tolvex
