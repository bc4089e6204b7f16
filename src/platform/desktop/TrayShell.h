// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class QMenu;

namespace tolvex {

/// The desktop's notification area as one icon sees it: the icon can be
/// added, changed and removed, each request answered with whether the area
/// took it; the mouse on the icon comes back as the classic mouse message
/// numbers; and a menu can be opened where the cursor is. One shell serves one
/// icon.
class TrayShell : public QObject {
    Q_OBJECT
public:
    /// What the area shows: the picture and the tip (at most 63 characters;
    /// empty for none).
    struct IconData {
        QIcon icon;
        QString tip;
    };

    /// The mouse messages the area reports.
    enum MouseMessage : int {
        MouseMove = 0x200,
        LeftButtonDown = 0x201,
        LeftButtonUp = 0x202,
        LeftButtonDoubleClick = 0x203,
        RightButtonDown = 0x204,
        RightButtonUp = 0x205,
        RightButtonDoubleClick = 0x206,
        MiddleButtonDown = 0x207,
        MiddleButtonUp = 0x208,
        MiddleButtonDoubleClick = 0x209,
    };

    using QObject::QObject;
    ~TrayShell() override;

    /// Whether the desktop has a notification area at all.
    virtual bool isAvailable() const = 0;

    /// Puts the icon into the area; false when there is no area or the icon
    /// is there already.
    virtual bool addIcon(const IconData& data) = 0;
    /// Changes the icon in place; false when it is not there.
    virtual bool modifyIcon(const IconData& data) = 0;
    /// Takes the icon out; false when it is not there.
    virtual bool deleteIcon() = 0;

    /// Where the mouse cursor is on the screen, when that can be known.
    virtual std::optional<QPoint> cursorPosition() const = 0;
    /// Which of shift, ctrl and alt are held down for the mouse message being
    /// handled (other keys are left out).
    virtual Qt::KeyboardModifiers keyboardModifiers() const = 0;

    /// Opens the menu at a point of the screen and returns once it has closed.
    virtual void popupMenu(QMenu* menu, const QPoint& at) = 0;

Q_SIGNALS:
    /// The mouse did something on the icon: one of MouseMessage.
    void mouseMessage(int message);
};

} // namespace tolvex
