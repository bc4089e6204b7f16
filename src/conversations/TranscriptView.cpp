// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptView.h"

#include "desktop/Looks.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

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
}

void TranscriptView::appendLine(const QString& line)
{
    // A cursor of its own: the view's cursor and its scroll position stay put.
    QTextDocument* text = document();
    QTextCursor cursor(text);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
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
    QMetaObject::invokeMethod(
        this,
        [this] {
            QScrollBar* bar = verticalScrollBar();
            if (m_showedEnd)
                bar->setValue(bar->maximum());
            else
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        },
        Qt::QueuedConnection);
}

} // namespace tolvex
