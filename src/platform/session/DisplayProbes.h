// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether Qt could open windows on a display, asked before Qt starts (Qt
// aborts the process when it cannot). Each window system is asked in a file of
// its own.

#include "WindowSystemChoice.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvex {

/// Why Qt could not open windows on the candidate's display, or nothing when
/// it can: Qt's platform plugin for it is installed, and the display accepts a
/// connection (opened and closed again). A platform other than X11 or Wayland
/// is left to Qt.
std::optional<QString> problemReaching(const DisplayCandidate& candidate);

/// Whether Qt has a platform plugin for `platform` ("xcb", "wayland:options"),
/// looked for where Qt looks: QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH, Qt's
/// own plugin folder and the program's folder.
bool platformPluginInstalled(const QByteArray& platform);

/// Why no connection to the X display `name` can be made, or nothing.
std::optional<QString> x11DisplayProblem(const QByteArray& name);

/// Why no connection to the session's Wayland compositor (WAYLAND_DISPLAY in
/// XDG_RUNTIME_DIR, as every Wayland client finds it) can be made, or nothing.
/// `name` names it in the reason.
std::optional<QString> waylandDisplayProblem(const QByteArray& name);

} // namespace tolvex
