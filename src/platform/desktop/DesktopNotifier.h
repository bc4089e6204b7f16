// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

namespace tolvex {

/// Notifications through the desktop's notification service
/// (org.freedesktop.Notifications on the session bus).
///
/// Nothing here waits for the bus: every call is asynchronous and its answer
/// arrives through the event loop. Without a session bus, or without a service
/// on it, notifications are dropped without a word.
class DesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    /// How much the notifier keeps of what anybody on the network can make
    /// it show; the owner chooses.
    struct Bounds {
        /// Notifications kept while the service is still being asked what it
        /// can do (a service that never answers must not make them pile up).
        qsizetype waiting;
        /// Summaries whose notification id is kept for replacing it. Past
        /// this many the ids of the idle ones are forgotten, and
        /// notifications of further summaries wait for none of them.
        qsizetype summaries;
        /// Characters of a summary or a body that are kept.
        qsizetype textLength;
    };

    /// Uses the user's session bus.
    explicit DesktopNotifier(const Bounds& bounds, QObject* parent = nullptr);
    /// Uses the given bus.
    DesktopNotifier(const QDBusConnection& bus, const Bounds& bounds, QObject* parent = nullptr);

    /// `summary` and `body` are plain text: where the service reads markup in
    /// bodies, the body is escaped so that it shows as it was written. A
    /// notification replaces the one sent before with the same summary, so
    /// that one writer makes one notification, showing their latest line.
    void notify(const QString& summary, const QString& body) override;

    /// True while notifications wait for the service to say what it can do.
    bool isWaitingForService() const { return m_markup == Markup::Asking; }

    /// How long a notification stays up.
    static constexpr int ExpiryMs = 10000;

private:
    enum class Markup { Unknown, Asking, Plain, Read };

    struct Waiting {
        QString summary;
        QString body;
    };

    /// The notification of one summary: the service's id for it, whether a
    /// call is on its way, and the newest body that waits for that call.
    struct Shown {
        uint id = 0;
        bool sending = false;
        std::optional<QString> next;
    };

    void askCapabilities();
    void capabilitiesAnswered(const QDBusMessage& reply);
    void show(const QString& summary, const QString& body);
    void send(const QString& summary, const QString& body, uint replacesId);
    void sent(const QString& summary, const QDBusMessage& reply);

    QDBusConnection m_bus;
    Bounds m_bounds;
    Markup m_markup = Markup::Unknown;
    QList<Waiting> m_waiting;
    QHash<QString, Shown> m_shown;
};

/// Escapes "&", "<" and ">" for a notification body that the service reads as
/// markup.
QString notificationBodyMarkup(const QString& plainText);

} // namespace tolvex
