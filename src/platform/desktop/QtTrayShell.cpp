// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTrayShell.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QStyleHints>

namespace tolvex {

namespace {

// An icon without a picture still takes its place in the area, empty, rather
// than being refused.
QIcon pictureOrBlank(const QIcon& icon)
{
    if (!icon.isNull())
        return icon;
    QPixmap blank(22, 22);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

QtTrayShell::QtTrayShell(QObject* parent) : TrayShell(parent), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setObjectName(QStringLiteral("systemTrayIcon"));
    connect(m_icon, &QSystemTrayIcon::activated, this, &QtTrayShell::activated);
}

QtTrayShell::~QtTrayShell()
{
    m_icon->hide();
}

bool QtTrayShell::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayShell::addIcon(const IconData& data)
{
    if (m_present || !isAvailable())
        return false;
    show(data);
    m_icon->show();
    m_present = true;
    return true;
}

bool QtTrayShell::modifyIcon(const IconData& data)
{
    if (!m_present)
        return false;
    show(data);
    return true;
}

bool QtTrayShell::deleteIcon()
{
    if (!m_present)
        return false;
    m_icon->hide();
    m_present = false;
    return true;
}

void QtTrayShell::show(const IconData& data)
{
    m_icon->setIcon(pictureOrBlank(data.icon));
    m_icon->setToolTip(data.tip);
}

std::optional<QPoint> QtTrayShell::cursorPosition() const
{
    return QCursor::pos();
}

Qt::KeyboardModifiers QtTrayShell::keyboardModifiers() const
{
    // On X11 the click reaches the icon as an input event that tells which
    // keys were down when it was made, though they may be up by the time it
    // is handled; hosts that speak D-Bus send no such event, and there only
    // the keyboard as it is now can tell.
    const Qt::KeyboardModifiers keys =
        QGuiApplication::keyboardModifiers() | QGuiApplication::queryKeyboardModifiers();
    return keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

void QtTrayShell::popupMenu(QMenu* menu, const QPoint& at)
{
    if (menu)
        menu->exec(at);
}

void QtTrayShell::activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: {
        // Hosts that speak D-Bus report each click alone and never a double
        // click; the second of two quick clicks is one, as anywhere else.
        const int doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (m_sinceClick.isValid() && m_sinceClick.elapsed() <= doubleClickMs) {
            m_sinceClick.invalidate();
            Q_EMIT mouseMessage(LeftButtonDoubleClick);
            return;
        }
        m_sinceClick.start();
        Q_EMIT mouseMessage(LeftButtonDown);
        Q_EMIT mouseMessage(LeftButtonUp);
        return;
    }
    case QSystemTrayIcon::DoubleClick:
        m_sinceClick.invalidate();
        Q_EMIT mouseMessage(LeftButtonDoubleClick);
        return;
    case QSystemTrayIcon::Context:
        Q_EMIT mouseMessage(RightButtonDown);
        return;
    case QSystemTrayIcon::MiddleClick:
        Q_EMIT mouseMessage(MiddleButtonDown);
        Q_EMIT mouseMessage(MiddleButtonUp);
        return;
    case QSystemTrayIcon::Unknown:
        return;
    }
}

} // namespace tolvex
