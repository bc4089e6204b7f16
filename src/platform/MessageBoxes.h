// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QObject;

namespace tolvex {

/// The boxes that tell the user something and only wait for "OK": all that code
/// without windows (the messaging core) may ask for. Owners are passed as
/// QObject; a null owner means a box of its own.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    /// A message box with a single OK button; returns when it is dismissed.
    virtual void messageBox(QObject* owner, const QString& text, const QString& caption) = 0;

    /// The application's error box: an error that no handler dealt with.
    virtual void errorBox(const QString& text) = 0;
};

} // namespace tolvex
