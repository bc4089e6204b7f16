// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharedDialogs.h"

#include "Looks.h"
#include "platform/desktop/Dialogs.h"

namespace tolvex {

// Each Execute passes the remembered value to Dialogs and overwrites it only when a value comes
// back, so a cancelled run leaves Font or FileName unchanged. Dialogs is held by reference and
// must outlive both objects.
TFontDialog::TFontDialog(Dialogs& dialogs, QObject* parent)
    : QObject(parent), Font(formFont(11)), m_dialogs(dialogs)
{
}

bool TFontDialog::Execute(QObject* owner)
{
    const std::optional<QFont> chosen = m_dialogs.fontDialog(owner, Font);
    if (chosen)
        Font = *chosen;
    return chosen.has_value();
}

TOpenDialog::TOpenDialog(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {}

bool TOpenDialog::Execute(QObject* owner)
{
    const std::optional<QString> chosen = m_dialogs.openFileDialog(owner, FileName);
    if (chosen)
        FileName = *chosen;
    return chosen.has_value();
}

} // namespace tolvex
