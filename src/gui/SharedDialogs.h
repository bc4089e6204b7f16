// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QObject>
#include <QString>

namespace tolvex {

class Dialogs;

/// The font dialog that the windows share: it keeps the font last confirmed
/// in it, from whichever window.
class TFontDialog : public QObject {
    Q_OBJECT
public:
    TFontDialog(Dialogs& dialogs, QObject* parent);
    /// Runs the dialog on Font; a confirmed choice becomes the new Font.
    /// Returns whether the user confirmed.
    bool Execute(QObject* owner);
    QFont Font;

private:
    Dialogs& m_dialogs;
};

/// The shared open-file dialog: it keeps the file name last chosen in it.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    TOpenDialog(Dialogs& dialogs, QObject* parent);
    bool Execute(QObject* owner);
    QString FileName;

private:
    Dialogs& m_dialogs;
};

} // namespace tolvex
