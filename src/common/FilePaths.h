// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small rules on file paths that several places share.

#include <QString>

namespace tolvex {

/// The folder part of a path: everything up to and including its last "/".
/// Empty when the path has no "/"; a path that ends in "/" is its own folder.
/// Nothing is looked up on disk: "/srv/share" gives "/srv/".
QString folderOfPath(const QString& path);

} // namespace tolvex
