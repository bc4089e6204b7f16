// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PopupMenu.h"

#include "platform/desktop/TrayShell.h"

#include <QFlags>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tolvex {

/// The mouse button of a tray icon event.
enum class MouseButton { Left, Right, Middle };

/// The keys and buttons held down during a tray icon event.
enum class ShiftKey {
    Shift = 0x01,
    Alt = 0x02,
    Ctrl = 0x04,
    Left = 0x08,
    Right = 0x10,
    Middle = 0x20
};
Q_DECLARE_FLAGS(ShiftState, ShiftKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShiftState)

/// The program's icon in the desktop's notification area, with its tip. The
/// mouse on the icon becomes events of this component, and the right button
/// (the left one too with LeftPopup) opens the popup menu at the cursor.
///
/// Like a component read from a stored form, the icon starts out loading:
/// its properties are set, and nothing reaches the notification area until
/// Loaded() has been called. From then on the icon follows every write of
/// IconVisible, Hint and ShowHint; a new Icon waits for the next of those.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    /// The longest tip the notification area shows.
    static constexpr qsizetype MaxTipLength = 63;

    /// `shell` is the notification area the icon lives in; none stands for a
    /// desktop without one.
    TTrayIcon(QObject* owner, std::unique_ptr<TrayShell> shell);
    /// Takes the icon out of the notification area.
    ~TTrayIcon() override;

    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool showHint);
    const QIcon& Icon() const { return m_icon; }
    /// Takes the picture; the notification area shows it from the next
    /// add or change of the icon on.
    void SetIcon(const QIcon& icon);
    bool IconVisible() const { return m_iconVisible; }
    /// Adds (true) or removes (false) the icon; the value is kept whatever the
    /// notification area answered.
    void SetIconVisible(bool visible);
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { m_popupMenu = menu; }
    bool LeftPopup() const { return m_leftPopup; }
    void SetLeftPopup(bool leftPopup) { m_leftPopup = leftPopup; }
    bool StartMinimized() const { return m_startMinimized; }
    void SetStartMinimized(bool startMinimized) { m_startMinimized = startMinimized; }

    // Events; each has the component as its sender. X and Y are screen
    // coordinates.
    std::function<void(QObject* Sender)> OnClick;
    std::function<void(QObject* Sender)> OnDblClick;
    std::function<void(QObject* Sender, MouseButton Button, ShiftState Shift, int X, int Y)>
        OnMouseDown;
    std::function<void(QObject* Sender, MouseButton Button, ShiftState Shift, int X, int Y)>
        OnMouseUp;
    std::function<void(QObject* Sender, ShiftState Shift, int X, int Y)> OnMouseMove;

    /// The stored properties are all set: the icon appears if it is meant to
    /// be visible, and with StartMinimized the application keeps its main
    /// window hidden at start.
    void Loaded();
    bool IsLoading() const { return m_loading; }

    /// False once Loaded() ran with StartMinimized: the application does not
    /// show its main window at start.
    bool ShowMainForm() const { return m_showMainForm; }

    /// Whether the icon is in a notification area that is there now: where
    /// there is none, the program must not hide its windows behind the icon.
    bool InNotificationArea() const;

    virtual bool AddIcon();
    virtual bool DeleteIcon();
    virtual bool ModifyIcon();

    /// What the next request to the notification area carries.
    const TrayShell::IconData& IconData() const { return m_data; }

protected:
    /// Fills the request with the picture and the tip (the hint cut to
    /// MaxTipLength characters, or empty unless ShowHint is on and there is a
    /// hint). False while loading: nothing may be sent yet.
    bool PrepareIconData();

    void Click();
    void DblClick();
    void MouseDown(MouseButton button, ShiftState shift, int x, int y);
    void MouseUp(MouseButton button, ShiftState shift, int x, int y);
    void MouseMove(ShiftState shift, int x, int y);

private:
    void mouseMessage(int message);
    ShiftState GetShiftState() const;
    void PopupAtCursor();

    std::unique_ptr<TrayShell> m_shell;
    TrayShell::IconData m_data;
    QIcon m_icon;
    bool m_iconVisible = true;
    QString m_hint;
    bool m_showHint = false;
    QPointer<TPopupMenu> m_popupMenu;
    bool m_leftPopup = false;
    bool m_startMinimized = false;
    bool m_clickPending = false;
    bool m_loading = true;
    bool m_showMainForm = true;
    /// The last add was taken and nothing removed the icon since.
    bool m_added = false;
};

} // namespace tolvex
