// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which window system the desktop program opens its windows on, decided before
// Qt starts: Qt aborts the whole process, with a text that speaks of
// reinstalling, when the platform it tries cannot connect.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tolvex {

enum class WindowSystem {
    X11,     ///< an X server, XWayland's included: Qt's platform "xcb"
    Wayland, ///< a Wayland compositor: Qt's platforms "wayland", "wayland-egl"...
    Other,   ///< whatever else a user may choose ("offscreen", "vnc"...): left to Qt
};

/// One platform that Qt may start on, and the display it would connect to.
struct DisplayCandidate {
    WindowSystem system = WindowSystem::Other;
    /// Qt's name of the platform, with its options ("xcb", "vnc:size=800x600").
    QByteArray platform;
    /// X11: the display's name, empty when none is named. Wayland: the socket's
    /// name as the session gives it (empty: the default, "wayland-0").
    QByteArray display;
    /// Wayland: the compositor handed over a connected socket (WAYLAND_SOCKET),
    /// which only one connection can use.
    bool handedOver = false;

    friend bool operator==(const DisplayCandidate&, const DisplayCandidate&) = default;
};

/// What the choice stands on: the session's own variables and Qt's options.
struct SessionFacts {
    /// The user's choice of Qt platform: -platform, else QT_QPA_PLATFORM; empty
    /// when the user chose none.
    QByteArray chosenPlatform;
    /// The X display: -display, else DISPLAY.
    QByteArray xDisplay;
    /// WAYLAND_DISPLAY.
    QByteArray waylandDisplay;
    /// WAYLAND_SOCKET is set.
    bool waylandSocket = false;

    /// The facts of this process: its environment and the given options.
    static SessionFacts read(const QByteArray& platformOption, const QByteArray& displayOption);
};

struct WindowSystemPlan {
    /// The platforms to try, in Qt's order of trying them.
    QList<DisplayCandidate> candidates;
    /// The user chose them: they go to Qt as they are. Otherwise the program
    /// tells Qt the one it found usable.
    bool userChose = false;
};

/// The platforms to try. A platform the user chose is tried as Qt would try it
/// (a list separated by ";", in order). Otherwise the program prefers X11
/// wherever the session has an X server, XWayland included: it places its
/// windows itself (docked at a screen edge, in cascade, centred), which a
/// Wayland compositor does not let a program do. Wayland is tried when there
/// is no X display.
WindowSystemPlan planWindowSystem(const SessionFacts& facts);

/// Why the program could not open windows on the candidate's display, or
/// nothing when it can.
using DisplayProbe = std::function<std::optional<QString>(const DisplayCandidate&)>;

struct WindowSystemOutcome {
    /// The first candidate that can be used.
    std::optional<DisplayCandidate> usable;
    /// Otherwise why none can, as one line: "no display (DISPLAY is not set)".
    QString problem;
};

/// Tries the plan's candidates in order; an X11 candidate without a display is
/// not probed.
WindowSystemOutcome chooseWindowSystem(const WindowSystemPlan& plan, const DisplayProbe& probe);

} // namespace tolvex
