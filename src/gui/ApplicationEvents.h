// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

namespace tolvex {

/// Tells a copy of the program when it becomes the active application and
/// when it stops being it: active while the window with the keyboard focus is
/// one of its own, whichever of them that is. Moving the focus between its own
/// windows changes nothing; the focus going to another program, or to a window
/// of another copy in the same process, deactivates it. A window of the process
/// that belongs to no copy (the application's error box) leaves it as it was.
///
/// The events come one turn of the event loop after the change, in order, so
/// that their handlers run outside the window system's bookkeeping. A handler
/// may let events run (a fade does): the next event can then run inside it.
class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    /// What a window with the focus means to this copy.
    enum class Owner { ThisCopy, AnotherCopy, Nobody };

    /// `ownerOf` says whose a top-level widget is.
    TApplicationEvents(QObject* owner, std::function<Owner(const QWidget*)> ownerOf);

    /// The copy became the active application.
    std::function<void()> OnActivate;
    /// The copy is no longer the active application.
    std::function<void()> OnDeactivate;

    /// Whether the copy is the active application now.
    bool active() const { return m_active; }

private:
    void focusWindowChanged(QWindow* window);

    std::function<Owner(const QWidget*)> m_ownerOf;
    bool m_active = false;
};

} // namespace tolvex
