// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace tolvex {

void makeTranscriptView(QPlainTextEdit* view, const QColor& background) {
    view->setReadOnly(true);
    view->setUndoRedoEnabled(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    paintTextArea(view, background);
}

void appendTranscriptLine(QPlainTextEdit* view, const QString& line) {
    // A cursor of its own: the view's cursor and its scroll position stay put.
    QTextDocument* document = view->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    cursor.endEditBlock();
}

void postOneLineScroll(QPlainTextEdit* view) {
    QMetaObject::invokeMethod(
        view,
        [view] { view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
        Qt::QueuedConnection);
}

void paintTextArea(QWidget* widget, const QColor& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

} // namespace tolvex
