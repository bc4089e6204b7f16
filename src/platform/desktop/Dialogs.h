// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBoxes.h"

#include <QFont>
#include <QString>

#include <optional>

class QObject;

namespace tolvex {

/// Every modal box and dialog the program shows goes through here, so that tests
/// can see what a user would see and answer in the user's place.
class Dialogs : public MessageBoxes {
public:
    /// A one-line input box. Returns the text, or nothing when cancelled.
    virtual std::optional<QString> inputBox(QObject* owner, const QString& caption,
                                            const QString& prompt, const QString& defaultText) = 0;

    /// A question the user answers with "Yes" or "No"; true for "Yes". "No"
    /// is the default button, and closing the box answers "No".
    virtual bool questionBox(QObject* owner, const QString& text, const QString& caption) = 0;

    /// The font dialog, opened on `initial`. Returns the chosen font, or nothing
    /// when cancelled.
    virtual std::optional<QFont> fontDialog(QObject* owner, const QFont& initial) = 0;

    /// The open-file dialog, opened on `initialFile`. Returns the chosen file,
    /// or nothing when cancelled.
    virtual std::optional<QString> openFileDialog(QObject* owner, const QString& initialFile) = 0;
};

} // namespace tolvex
