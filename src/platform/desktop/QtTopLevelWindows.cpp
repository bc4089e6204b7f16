// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTopLevelWindows.h"

#include "WindowSystemVersion.h"

#include <QApplication>
#include <QWidget>

namespace tolvex {

QWidget* QtTopLevelWindows::findWindow(const QString& title) const
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Menus and tips are top-level widgets too, but no window of the
        // program's; only real windows are looked at.
        if (!window->isWindow() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            continue;
        if (window->windowTitle().compare(title, Qt::CaseInsensitive) == 0)
            return window;
    }
    return nullptr;
}

void QtTopLevelWindows::setOpacity(QWidget* window, std::uint8_t alpha)
{
    if (window)
        window->setWindowOpacity(alpha / 255.0);
}

bool QtTopLevelWindows::managed() const
{
    return WindowSystemVersion::windowManagerRuns();
}

} // namespace tolvex
