// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace tolvex {

/// The program's icon in the desktop's notification area, with its tip, its
/// menu on the right button and a double click that brings the program back.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* owner);
    ~TTrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetHint(const QString& hint);
    void SetPopupMenu(QMenu* menu);
    void SetIconVisible(bool visible);
    bool IconVisible() const { return m_visible; }

    std::function<void()> OnDblClick;

private:
    QSystemTrayIcon* m_icon = nullptr;
    QPointer<QMenu> m_menu;
    bool m_visible = false;
};

} // namespace tolvex
