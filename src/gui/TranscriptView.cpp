// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptView.h"

#include "Looks.h"
#include "core/TextBounds.h"
#include "core/TranscriptLines.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <utility>

namespace tolvex {

namespace {

/// The block state that marks the note on top.
constexpr int NoteState = 1;

/// The line as one line of the view: a peer can put line feeds, carriage
/// returns or line and paragraph separators into a message, and the view
/// would break the message there, so that its rest looked like lines of their
/// own ("<bob> ..." included). Each becomes a blank.
QString asOneLine(QString line)
{
    for (QChar& c : line) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xfdd0: // the document's own frame marks
        case 0xfdd1:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return line;
}

} // namespace

TranscriptView::TranscriptView(const QColor& background, QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Without undo the text of dropped lines is given back (the document
    // packs its buffer now and then), so the bound holds for memory too.
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    paintTextArea(this, background);
    // The position moves when the reader scrolls, when a scroll asked for
    // here is carried out, and when the text shrinks; not when it grows.
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_showedEnd = value >= bar->maximum(); });
    followText(false); // made hidden
}

void TranscriptView::setBound(const TranscriptBound& bound)
{
    m_bound = bound;
    // The note and one line always fit.
    m_bound.lines = std::max(m_bound.lines, 2);
}

bool TranscriptView::noted() const
{
    return document()->firstBlock().userState() == NoteState;
}

void TranscriptView::markOlderLinesDropped()
{
    if (noted())
        return;
    QTextDocument* text = document();
    QTextCursor cursor(text);
    cursor.beginEditBlock();
    const bool empty = text->isEmpty();
    cursor.insertText(transcript::olderLinesDropped());
    if (!empty)
        cursor.insertBlock();
    text->firstBlock().setUserState(NoteState);
    if (!empty)
        text->firstBlock().next().setUserState(-1);
    cursor.endEditBlock();
}

void TranscriptView::keepWithinBound(QTextCursor& cursor)
{
    QTextDocument* text = document();
    // The view keeps its place by line number, so the lines it shows would
    // move on; the next scroll starts from where the view stood before, less
    // the lines of the view that went.
    const auto dropped = [this](int lines) {
        if (m_linesDropped == 0)
            m_positionBeforeDrops = verticalScrollBar()->value();
        m_linesDropped += lines;
    };
    for (;;) {
        // Separators are not counted: the text alone, as a TranscriptBuffer
        // counts it.
        const int lines = text->blockCount();
        const qsizetype bytes =
            qsizetype(text->characterCount() - lines) * qsizetype(sizeof(QChar));
        if (lines <= m_bound.lines && bytes <= m_bound.bytes)
            return;
        // The newest line always stays.
        QTextBlock first = text->firstBlock();
        if (first == text->lastBlock())
            return;
        if (first.userState() != NoteState) {
            // The first time, the note takes the oldest line's place.
            const int before = std::max(first.lineCount(), 1);
            cursor.setPosition(first.position());
            cursor.setPosition(first.position() + first.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(transcript::olderLinesDropped());
            first = text->firstBlock();
            first.setUserState(NoteState);
            // What the note takes of the view, once it is laid out.
            if (isVisible())
                text->documentLayout()->blockBoundingRect(first);
            dropped(before - std::max(first.lineCount(), 1));
            continue;
        }
        const QTextBlock oldest = first.next();
        if (oldest == text->lastBlock())
            return;
        dropped(std::max(oldest.lineCount(), 1));
        // The line goes with the separator after it, as the first line of a
        // text would.
        cursor.setPosition(oldest.position());
        cursor.setPosition(oldest.next().position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void TranscriptView::appendLine(const QString& line)
{
    QTextDocument* text = document();
    // A cursor of its own: the view's cursor and its scroll position stay put.
    // Set to the end inside the edit block: moved there, it would lay out the
    // line it starts from to find its place on the screen.
    QTextCursor cursor(text);
    cursor.beginEditBlock();
    cursor.setPosition(text->characterCount() - 1);
    if (!text->isEmpty()) {
        cursor.insertBlock();
        cursor.block().setUserState(-1);
    }
    cursor.insertText(lineWithin(asOneLine(line), m_bound));
    cursor.endEditBlock();

    // Then the oldest lines go, as a text with a maximum count of blocks
    // does it: in an edit of their own (in one with the new line at the end,
    // the change would span the whole text, and the view would lay out every
    // line again), which is part of this change and not announced apart.
    const QSignalBlocker partOfThisChange(this);
    cursor.beginEditBlock();
    keepWithinBound(cursor);
    cursor.endEditBlock();
}

void TranscriptView::appendLines(const QStringList& lines)
{
    for (const QString& line : lines)
        appendLine(line);
}

void TranscriptView::addToContextMenu(QAction* action)
{
    m_contextActions << action;
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_contextActions.isEmpty()) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    menu->addSeparator();
    menu->addActions(m_contextActions);
    menu->exec(event->globalPos());
}

void TranscriptView::postScroll()
{
    ++m_stepsAsked;
    // One call carries out every scroll asked for in this turn of the event
    // loop, as many calls would; a hidden view waits until it is shown.
    if (m_scrollPosted || !isVisible())
        return;
    m_scrollPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { scrollAsAsked(); }, Qt::QueuedConnection);
}

void TranscriptView::scrollAsAsked()
{
    m_scrollPosted = false;
    const int steps = std::exchange(m_stepsAsked, 0);
    const int dropped = std::exchange(m_linesDropped, 0);
    if (steps == 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (m_showedEnd) {
        bar->setValue(bar->maximum());
        return;
    }
    // One line per change; a step past the end reaches it, and the view
    // follows the newest line from then on.
    if (dropped > 0)
        bar->setValue(std::max(m_positionBeforeDrops - dropped, 0));
    for (int step = 0; step < steps; ++step)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TranscriptView::showEvent(QShowEvent* event)
{
    followText(true);
    QPlainTextEdit::showEvent(event);
    if (m_stepsAsked > 0 && !m_scrollPosted) {
        m_scrollPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { scrollAsAsked(); }, Qt::QueuedConnection);
    }
}

void TranscriptView::hideEvent(QHideEvent* event)
{
    QPlainTextEdit::hideEvent(event);
    // A minimized window is still there to be shown; only a hidden one stops.
    if (!event->spontaneous())
        followText(false);
}

void TranscriptView::followText(bool follow)
{
    // The text's layout tells the view of every change, and the view then
    // lays out the changed line to repaint it: nothing anybody sees while the
    // view is hidden. Cut off meanwhile, the view takes the text's size again
    // when it is shown, and lays out what it shows.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const bool wasBlocked = layout->blockSignals(!follow);
    if (follow && wasBlocked)
        Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

} // namespace tolvex
