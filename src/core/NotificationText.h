// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Limits.h"

#include <QString>

namespace tolvex {

/// The two texts of a desktop notification, both plain text.
struct NotificationText {
    QString summary;
    QString body;

    friend bool operator==(const NotificationText&, const NotificationText&) = default;
};

/// The longest body privateMessageNotification makes, its ellipsis included.
inline constexpr qsizetype NotificationBodyLength = limits::NotificationBodyLength;

/// The notification for a private message: who wrote it, as the lists keep
/// the nickname (see keptNickname), and how the line begins. Runs of white
/// space and control characters become one blank; a line longer than
/// NotificationBodyLength is cut after its last whole word that fits and ends
/// in "…"; when whole words would fill less than half the room, it is cut
/// inside the word instead (never inside a character). Nothing is escaped: a
/// notifier shows both texts as they are.
NotificationText privateMessageNotification(const QString& sender, const QString& text);

} // namespace tolvex
