// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptView.h"

#include "Looks.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace tolvex {

namespace {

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
    setUndoRedoEnabled(false);
    setMaximumBlockCount(MaxLines);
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

void TranscriptView::appendLine(const QString& line)
{
    QTextDocument* text = document();
    // The oldest line goes to make room. The view keeps its place by line
    // number, so the lines it shows would move on by one; the next scroll
    // starts from where the view stood before, less the lines that went.
    if (text->blockCount() >= maximumBlockCount() && !text->isEmpty()) {
        if (m_linesDropped == 0)
            m_positionBeforeDrops = verticalScrollBar()->value();
        m_linesDropped += std::max(text->firstBlock().lineCount(), 1);
    }
    // A cursor of its own: the view's cursor and its scroll position stay put.
    // Set to the end inside the edit block: moved there, it would lay out the
    // line it starts from to find its place on the screen.
    QTextCursor cursor(text);
    cursor.beginEditBlock();
    cursor.setPosition(text->characterCount() - 1);
    if (!text->isEmpty())
        cursor.insertBlock();
    cursor.insertText(asOneLine(line));
    cursor.endEditBlock();
}

void TranscriptView::appendLines(const QStringList& lines)
{
    for (const QString& line : lines)
        appendLine(line);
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
