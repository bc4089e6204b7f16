// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

namespace tolvex {

namespace {

// Shows modal Qt dialogs and turns their outcome into plain return values. Each call blocks in the
// dialog's own event loop until the user closes it, and a cancelled question comes back as an
// empty optional. Owners arrive as QObject and are resolved here to their top-level window; a null
// owner or one that is not a widget gives a dialog without a parent.
QWidget* ownerWindow(QObject* owner)
{
    auto* widget = qobject_cast<QWidget*>(owner);
    return widget ? widget->window() : nullptr;
}

} // namespace

void QtDialogs::messageBox(QObject* owner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, ownerWindow(owner));
    box.setTextFormat(Qt::PlainText); // texts from the network are never markup
    box.exec();
}

std::optional<QString> QtDialogs::inputBox(QObject* owner, const QString& caption,
                                           const QString& prompt, const QString& defaultText)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(ownerWindow(owner), caption, prompt,
                                               QLineEdit::Normal, defaultText, &accepted);
    // The flag, not the text, tells a cancel apart: an empty text confirmed with OK is still
    // returned as a value.
    if (!accepted)
        return std::nullopt;
    return text;
}

std::optional<QFont> QtDialogs::fontDialog(QObject* owner, const QFont& initial)
{
    bool accepted = false;
    const QFont font = QFontDialog::getFont(&accepted, initial, ownerWindow(owner));
    // On cancel Qt hands back the initial font, so only the flag shows that nothing was chosen.
    if (!accepted)
        return std::nullopt;
    return font;
}

std::optional<QString> QtDialogs::openFileDialog(QObject* owner, const QString& initialFile)
{
    const QString file = QFileDialog::getOpenFileName(ownerWindow(owner), QString(), initialFile);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

void QtDialogs::errorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tolvex"), text, QMessageBox::Ok);
    // Keeps an error text that contains tags from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace tolvex
