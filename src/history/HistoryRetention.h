// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace tolvex::history {

/// How much history is kept; the oldest lines go first.
struct Retention {
    /// Lines older than this many days are removed.
    int days = 365;
    /// The database is kept below this many bytes (megabytes of 1,000,000
    /// bytes, as file managers count them).
    qint64 maxBytes = 200LL * 1000 * 1000;

    bool operator==(const Retention&) const = default;
};

} // namespace tolvex::history
