// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tolvex {

/// Passing desktop notifications ("bob: are you there?").
class Notifier {
public:
    virtual ~Notifier() = default;

    /// Shows a notification. Where the desktop offers no notification service
    /// nothing happens and nothing is reported.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

} // namespace tolvex
