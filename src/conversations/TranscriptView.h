// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QPlainTextEdit;
class QWidget;

namespace tolvex {

/// Turns a plain text edit into a transcript: read-only, no frame, plain lines
/// on the given background in black, a vertical scroll bar only.
void makeTranscriptView(QPlainTextEdit* view, const QColor& background);

/// Appends one line as plain text, never as markup. The view does not move:
/// the window asks for its one-line scroll itself.
void appendTranscriptLine(QPlainTextEdit* view, const QString& line);

/// Asks the view to scroll down by one line once the current handler has
/// finished. One request per change keeps the newest line in view while the
/// view shows the end, and leaves a reader who scrolled back almost in place.
void postOneLineScroll(QPlainTextEdit* view);

/// Paints a widget's text area in the given colour with black text.
void paintTextArea(QWidget* widget, const QColor& background);

} // namespace tolvex
