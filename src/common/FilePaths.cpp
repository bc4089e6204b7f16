// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilePaths.h"

namespace tolvex {

QString folderOfPath(const QString& path)
{
    // No "/" gives an index of -1, and so the empty text.
    return path.left(path.lastIndexOf(u'/') + 1);
}

} // namespace tolvex
