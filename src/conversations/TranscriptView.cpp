// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptView.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace tolvex {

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
    cursor.insertText(line);
    cursor.endEditBlock();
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

void paintTextArea(QWidget* widget, const QColor& background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

} // namespace tolvex
