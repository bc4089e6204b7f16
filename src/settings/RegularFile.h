// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the settings library.

#include <QFile>
#include <QString>

namespace tolvex::settings_detail {

enum class OpenResult {
    Opened,
    Missing,    ///< there is no such file
    Unreadable, ///< it cannot be opened, or it is not a regular file
};

/// Opens a regular file for reading. Anything else (a directory, a FIFO, a
/// device) is refused before it could block the program or feed it endlessly.
OpenResult openRegularFile(QFile& file, const QString& fileName);

} // namespace tolvex::settings_detail
