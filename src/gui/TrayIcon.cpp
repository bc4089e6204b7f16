// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayIcon.h"

namespace tolvex {

namespace {

/// The first characters of the hint that fit the tip, never half a character.
QString tipOf(const QString& hint)
{
    // Lengths count UTF-16 units, as QString does, so a character outside the basic plane takes
    // two of the 63. A hint of exactly 63 units passes whole.
    if (hint.size() <= TTrayIcon::MaxTipLength)
        return hint;
    qsizetype length = TTrayIcon::MaxTipLength;
    // A high surrogate as the last unit kept would be parted from its low half. With a pair at
    // indexes 62 and 63, the cut at 63 ends on the high half, so the tip is shortened to 62.
    if (hint.at(length - 1).isHighSurrogate())
        --length;
    return hint.left(length);
}

} // namespace

TTrayIcon::TTrayIcon(QObject* owner, std::unique_ptr<TrayShell> shell)
    : QObject(owner), m_shell(std::move(shell))
{
    // The shell may be null. The mouse handlers use m_shell unchecked because this connection is
    // the only way into them.
    if (m_shell)
        connect(m_shell.get(), &TrayShell::mouseMessage, this, &TTrayIcon::mouseMessage);
}

TTrayIcon::~TTrayIcon()
{
    // Even a component that never finished loading takes its icon away.
    m_loading = false;
    // A virtual call made from a destructor stays in this class: an override of DeleteIcon() in a
    // subclass does not run here.
    SetIconVisible(false);
}

void TTrayIcon::SetHint(const QString& hint)
{
    m_hint = hint;
    // While loading this sends nothing, and the stored hint goes out with the add that Loaded()
    // makes.
    ModifyIcon();
}

void TTrayIcon::SetShowHint(bool showHint)
{
    m_showHint = showHint;
    ModifyIcon();
}

void TTrayIcon::SetIcon(const QIcon& icon)
{
    m_icon = icon;
}

void TTrayIcon::SetIconVisible(bool visible)
{
    if (visible)
        AddIcon();
    else
        DeleteIcon();
    // AddIcon() and DeleteIcon() return early while loading and leave the flag alone. Storing it
    // here keeps the wish until Loaded() acts on it.
    m_iconVisible = visible;
}

void TTrayIcon::Loaded()
{
    m_loading = false;
    // This has to follow the clearing of m_loading, or PrepareIconData() would refuse. With the
    // flag false it asks the shell to delete an icon that was not added.
    SetIconVisible(m_iconVisible);
    if (m_startMinimized)
        m_showMainForm = false;
}

bool TTrayIcon::InNotificationArea() const
{
    return m_added && m_shell && m_shell->isAvailable();
}

bool TTrayIcon::PrepareIconData()
{
    if (m_loading)
        return false;
    m_data.icon = m_icon;
    m_data.tip = (!m_hint.isEmpty() && m_showHint) ? tipOf(m_hint) : QString();
    return true;
}

bool TTrayIcon::AddIcon()
{
    if (!PrepareIconData())
        return false;
    const bool accepted = m_shell && m_shell->addIcon(m_data);
    // A refused repeat of the add leaves m_added set, since the icon taken earlier has not been
    // removed.
    m_added = m_added || accepted;
    m_iconVisible = true;
    return accepted;
}

bool TTrayIcon::DeleteIcon()
{
    if (!PrepareIconData())
        return false;
    const bool accepted = m_shell && m_shell->deleteIcon();
    // When the deletion is refused m_added stays true, though m_iconVisible turns false: one tells
    // what the shell accepted, the other what was asked for.
    if (accepted)
        m_added = false;
    m_iconVisible = false;
    return accepted;
}

bool TTrayIcon::ModifyIcon()
{
    if (!PrepareIconData())
        return false;
    return m_shell && m_shell->modifyIcon(m_data);
}

void TTrayIcon::Click()
{
    if (OnClick)
        OnClick(this);
}

void TTrayIcon::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TTrayIcon::MouseDown(MouseButton button, ShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TTrayIcon::MouseUp(MouseButton button, ShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TTrayIcon::MouseMove(ShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

ShiftState TTrayIcon::GetShiftState() const
{
    ShiftState shift;
    const Qt::KeyboardModifiers keys = m_shell->keyboardModifiers();
    if (keys.testFlag(Qt::ShiftModifier))
        shift |= ShiftKey::Shift;
    if (keys.testFlag(Qt::ControlModifier))
        shift |= ShiftKey::Ctrl;
    if (keys.testFlag(Qt::AltModifier))
        shift |= ShiftKey::Alt;
    return shift;
}

void TTrayIcon::mouseMessage(int message)
{
    // A double click leaves m_clickPending unset. In the sequence down, up, double click, up, the
    // first release raises Click and the second only MouseUp.
    if (message == TrayShell::LeftButtonDoubleClick ||
        message == TrayShell::RightButtonDoubleClick ||
        message == TrayShell::MiddleButtonDoubleClick) {
        DblClick();
        return;
    }
    const ShiftState shift = GetShiftState();
    // An unknown cursor position is reported to the handlers as 0, 0, whereas PopupAtCursor()
    // opens nothing in that case.
    const QPoint at = m_shell->cursorPosition().value_or(QPoint());
    const int x = at.x();
    const int y = at.y();
    switch (message) {
    case TrayShell::MouseMove:
        MouseMove(shift, x, y);
        break;
    case TrayShell::LeftButtonDown:
        // GetShiftState() reads only the keyboard, so the button of the message is added here, for
        // releases as well as presses.
        MouseDown(MouseButton::Left, shift | ShiftKey::Left, x, y);
        m_clickPending = true;
        if (m_leftPopup)
            PopupAtCursor();
        break;
    case TrayShell::LeftButtonUp:
        if (m_clickPending) {
            // Cleared before the handler runs, so a release that arrives from within it raises no
            // second Click. Click comes before MouseUp.
            m_clickPending = false;
            Click();
        }
        MouseUp(MouseButton::Left, shift | ShiftKey::Left, x, y);
        break;
    case TrayShell::RightButtonDown:
        MouseDown(MouseButton::Right, shift | ShiftKey::Right, x, y);
        PopupAtCursor();
        break;
    case TrayShell::RightButtonUp:
        MouseUp(MouseButton::Right, shift | ShiftKey::Right, x, y);
        break;
    case TrayShell::MiddleButtonDown:
        MouseDown(MouseButton::Middle, shift | ShiftKey::Middle, x, y);
        break;
    case TrayShell::MiddleButtonUp:
        MouseUp(MouseButton::Middle, shift | ShiftKey::Middle, x, y);
        break;
    default:
        break;
    }
}

void TTrayIcon::PopupAtCursor()
{
    // m_popupMenu is a QPointer and reads as null once the menu has been destroyed.
    TPopupMenu* menu = m_popupMenu;
    if (!menu || !menu->AutoPopup)
        return;
    const std::optional<QPoint> at = m_shell->cursorPosition();
    if (!at)
        return;
    // Set before the menu opens, so that code run from the menu finds this icon as its origin.
    menu->PopupComponent = this;
    m_shell->popupMenu(menu, *at);
}

} // namespace tolvex
