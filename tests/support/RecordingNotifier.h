// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifier.h"

#include <QStringList>

#include <stdexcept>

namespace tolvex::test {

/// Notifications written down instead of shown.
class RecordingNotifier final : public Notifier {
public:
    void notify(const QString& summary, const QString& body) override
    {
        if (failing)
            throw std::runtime_error("the notification service went away");
        notifications << summary + QStringLiteral(": ") + body;
    }

    /// Fails like a service that went away in the middle of a call.
    bool failing = false;

    /// Every notification as "summary: body", oldest first.
    QStringList notifications;
};

} // namespace tolvex::test
