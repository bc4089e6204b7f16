// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tolvex {

/// Passing desktop notifications ("bob: are you there?").
class Notifier {
public:
    virtual ~Notifier() = default;

    /// Shows a notification; it may take the place of an earlier one with the
    /// same summary. Where the desktop offers no notification service nothing
    /// happens and nothing is reported.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

} // namespace tolvex
