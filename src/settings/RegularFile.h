// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the settings library.

#include <QFile>
#include <QString>

#include <optional>

namespace tolvex::settings_detail {

enum class OpenResult {
    Opened,
    Missing,    ///< there is no such file
    Unreadable, ///< it cannot be opened, or it is not a regular file
};

/// Opens a regular file for reading. Anything else (a directory, a FIFO, a
/// device) is refused before it could block the program or feed it endlessly.
OpenResult openRegularFile(QFile& file, const QString& fileName);

/// The file that a write to `fileName` may replace: the real path that the
/// name leads to, when every step of the way stays inside the name's folder
/// (a symbolic link to another file of the folder is followed). Nothing when
/// the way leads out of the folder, through a dangling link, or the folder
/// cannot be opened. A missing file is its own target: the write creates it.
std::optional<QString> writeTarget(const QString& fileName);

/// Writes the bytes into an existing regular file in place, for a folder in
/// which no new file can be made. A symbolic link put in its place since
/// writeTarget looked is refused, not followed. False when anything fails.
bool writeInPlace(const QString& realPath, const QByteArray& bytes);

} // namespace tolvex::settings_detail
