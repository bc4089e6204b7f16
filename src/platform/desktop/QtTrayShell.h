// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TrayShell.h"

#include <QElapsedTimer>
#include <QSystemTrayIcon>

namespace tolvex {

/// The notification area through Qt: XEmbed system trays on X11 and the
/// StatusNotifierItem hosts of D-Bus desktops alike. Qt reports activations
/// rather than buttons; they come back as the mouse messages a click would
/// give: a left click as a left press and release, a double click as the
/// double-click message, a request for the context menu as a right press,
/// a middle click as a middle press and release.
///
/// The menu is never handed to Qt: the icon's owner decides when a menu opens.
class QtTrayShell final : public TrayShell {
    Q_OBJECT
public:
    explicit QtTrayShell(QObject* parent = nullptr);
    ~QtTrayShell() override;

    bool isAvailable() const override;
    bool addIcon(const IconData& data) override;
    bool modifyIcon(const IconData& data) override;
    bool deleteIcon() override;
    std::optional<QPoint> cursorPosition() const override;
    Qt::KeyboardModifiers keyboardModifiers() const override;
    void popupMenu(QMenu* menu, const QPoint& at) override;

private:
    void show(const IconData& data);
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon* m_icon = nullptr;
    bool m_present = false;
    /// Since the last left click that was not yet part of a double click.
    QElapsedTimer m_sinceClick;
};

} // namespace tolvex
