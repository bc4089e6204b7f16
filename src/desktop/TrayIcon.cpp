// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace tolvex {

// Wraps a QSystemTrayIcon, owned as a child object: the setters hand it the icon, tip and menu,
// and a double click comes back through OnDblClick when one is set.
TTrayIcon::TTrayIcon(QObject* owner) : QObject(owner), m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::DoubleClick && OnDblClick)
                    OnDblClick();
            });
}

TTrayIcon::~TTrayIcon()
{
    m_icon->hide();
}

void TTrayIcon::SetIcon(const QIcon& icon)
{
    m_icon->setIcon(icon);
}

void TTrayIcon::SetHint(const QString& hint)
{
    m_icon->setToolTip(hint);
}

void TTrayIcon::SetPopupMenu(QMenu* menu)
{
    m_menu = menu;
    m_icon->setContextMenu(menu);
}

void TTrayIcon::SetIconVisible(bool visible)
{
    // Recorded even without a notification area: IconVisible() tells what was asked for, not what
    // the desktop shows.
    m_visible = visible;
    // Without a notification area there is nothing to show the icon in.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->setVisible(visible);
}

} // namespace tolvex
