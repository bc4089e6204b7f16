// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace tolvex::test {

/// Looks at the X server the way other clients see the program: window
/// properties and where a window sits in the tree. Only on the xcb platform.
class X11Probe {
public:
    /// Whether the program runs on an X display.
    static bool available();

    /// A 32-bit CARDINAL property of a window, or nothing when it is not set.
    static std::optional<std::uint32_t> cardinalProperty(WId window, const char* name);

    /// The window's parent in the X tree, and the screen's root window.
    static WId parentOf(WId window);
    static WId rootWindow();

    /// The names of the atoms an ATOM list property holds (a window's type or
    /// state); empty when it is not set.
    static QStringList atomNames(WId window, const char* name);
    /// The windows a WINDOW property holds (the root window's client list, a
    /// window's WM_TRANSIENT_FOR); empty when it is not set.
    static QList<WId> windows(WId window, const char* name);

    /// Asks the window manager to activate the window, as a task bar does
    /// when the user clicks the window's entry.
    static void askToActivate(WId window);
};

/// A window of another program on the same X display: a client of its own,
/// so that giving it the keyboard focus takes the focus away from this
/// process, as clicking another program's window does.
class ForeignWindow {
public:
    /// Connects to the display named by DISPLAY and shows a small window.
    ForeignWindow();
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    /// Whether the window is there.
    bool shown() const { return m_window != 0; }
    /// Gives it the keyboard focus.
    void takeFocus();

private:
    struct Connection;
    Connection* m_connection = nullptr;
    std::uint32_t m_window = 0;
};

/// A desktop service (a tray host, a compositing manager, a media player)
/// run for one test, stopped when this goes.
class ServiceProcess {
public:
    /// `environment` is added to the test's own.
    ServiceProcess(const QString& program, const QStringList& arguments,
                   const QStringList& environment = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    /// Whether it started; it may still be getting ready.
    bool started() const { return m_started; }
    /// Stops it and waits until it has gone.
    void stop();
    /// What it wrote so far on both channels.
    QString output();

private:
    QProcess m_process;
    bool m_started = false;
};

/// Whether a program is on the PATH.
bool installed(const QString& program);

/// Runs a command line tool and waits for it; returns its exit status, or -1
/// when it could not run or took longer than ten seconds.
int runTool(const QString& program, const QStringList& arguments);

} // namespace tolvex::test
