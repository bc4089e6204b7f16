// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Dialogs.h"

namespace tolvex {

/// The real boxes and dialogs, each modal with its own event loop.
class QtDialogs final : public Dialogs {
public:
    void messageBox(QObject* owner, const QString& text, const QString& caption) override;
    std::optional<QString> inputBox(QObject* owner, const QString& caption, const QString& prompt,
                                    const QString& defaultText) override;
    bool questionBox(QObject* owner, const QString& text, const QString& caption) override;
    std::optional<QFont> fontDialog(QObject* owner, const QFont& initial) override;
    std::optional<QString> openFileDialog(QObject* owner, const QString& initialFile) override;
    void errorBox(const QString& text) override;
};

} // namespace tolvex
