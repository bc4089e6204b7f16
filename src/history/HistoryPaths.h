// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a user's history and its settings live, and the private folders
// around them.

#include <QString>

namespace tolvex::history {

/// The user's history database: ~/.local/share/tolvex/history.sqlite, or
/// below $XDG_DATA_HOME. The same for the desktop program and tolvex-cli,
/// whatever each calls itself.
QString defaultDatabasePath();

/// The user's history settings: ~/.config/tolvex/history.conf, or below
/// $XDG_CONFIG_HOME.
QString defaultSettingsPath();

/// Makes sure the folder exists. Folders it has to create are made for the
/// user alone (mode 0700); a folder that is already there keeps the mode its
/// owner gave it. False when the folder is missing and cannot be created.
bool makePrivateFolder(const QString& folder);

/// Creates an empty file for the user alone (mode 0600) unless one is there.
/// False when there is none and none can be created.
bool makePrivateFile(const QString& path);

} // namespace tolvex::history
