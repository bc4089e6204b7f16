// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tolvex {

class Beeper;
class Clock;
class DatagramTransport;
class Dialogs;
class HostInfo;
class MediaPlayer;
class Notifier;
class SystemVersion;
class TopLevelWindows;
class TrayShell;
class UrlOpener;

/// Everything the program asks of the desktop platform, handed to the
/// application object once. main() wires in the real implementations; tests
/// wire in doubles. Nothing here is owned: whoever builds the bundle keeps the
/// objects alive for as long as the application lives.
struct Platform {
    /// A new transport for one messaging component.
    std::function<std::unique_ptr<DatagramTransport>()> createTransport;
    HostInfo* host = nullptr;
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    Notifier* notifier = nullptr;
    /// The version record behind the translucency test; none means no
    /// translucency.
    SystemVersion* systemVersion = nullptr;
    /// The machine-wide settings file.
    QString settingsFile;
    /// The user's history and the user's own settings for it; none keeps
    /// no history (tests that do not ask for one).
    QString historyFile;
    QString historySettingsFile;
    /// The program's own executable: its folder is the default share folder and
    /// it carries the version record.
    QString programFile;

    // The desktop around the program.
    /// A new notification-area shell for one tray icon.
    std::function<std::unique_ptr<TrayShell>()> createTrayShell;
    /// The program's top-level windows: found by title, made translucent.
    TopLevelWindows* windows = nullptr;
    /// The media player beside the program, if one runs.
    MediaPlayer* mediaPlayer = nullptr;
    Beeper* beeper = nullptr;
    /// Opens web addresses in the user's browser.
    UrlOpener* urlOpener = nullptr;
};

} // namespace tolvex
