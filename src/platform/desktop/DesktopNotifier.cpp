// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include <utility>

namespace tolvex {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

QString notificationBodyMarkup(const QString& plainText)
{
    QString markup;
    markup.reserve(plainText.size());
    for (const QChar c : plainText) {
        if (c == u'&')
            markup += QStringLiteral("&amp;");
        else if (c == u'<')
            markup += QStringLiteral("&lt;");
        else if (c == u'>')
            markup += QStringLiteral("&gt;");
        else
            markup += c;
    }
    return markup;
}

DesktopNotifier::DesktopNotifier(const Bounds& bounds, QObject* parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), bounds, parent)
{
}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, const Bounds& bounds, QObject* parent)
    : QObject(parent), m_bus(bus), m_bounds(bounds)
{
}

void DesktopNotifier::notify(const QString& fullSummary, const QString& fullBody)
{
    if (!m_bus.isConnected())
        return;
    // Anybody on the network chooses what these say.
    const QString summary = fullSummary.left(m_bounds.textLength);
    const QString body = fullBody.left(m_bounds.textLength);

    switch (m_markup) {
    case Markup::Plain:
    case Markup::Read:
        show(summary, body);
        return;
    case Markup::Unknown:
        m_waiting << Waiting{summary, body};
        askCapabilities();
        return;
    case Markup::Asking:
        if (m_waiting.size() < m_bounds.waiting)
            m_waiting << Waiting{summary, body};
        return;
    }
}

void DesktopNotifier::askCapabilities()
{
    // Whether bodies are read as markup differs from service to service, and
    // escaping for one that shows text as it is would put "&lt;" on screen.
    m_markup = Markup::Asking;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                capabilitiesAnswered(finished->reply());
            });
}

void DesktopNotifier::capabilitiesAnswered(const QDBusMessage& reply)
{
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // No service (yet): these are lost, and the next notification asks
        // again, so a service started later is found.
        m_markup = Markup::Unknown;
        return;
    }
    const QStringList capabilities = reply.arguments().constFirst().toStringList();
    m_markup = capabilities.contains(QStringLiteral("body-markup")) ? Markup::Read : Markup::Plain;
    for (const Waiting& notification : waiting)
        show(notification.summary, notification.body);
}

void DesktopNotifier::show(const QString& summary, const QString& body)
{
    auto shown = m_shown.find(summary);
    if (shown == m_shown.end()) {
        if (m_shown.size() >= m_bounds.summaries)
            m_shown.removeIf([](const auto& entry) { return !entry.value().sending; });
        if (m_shown.size() >= m_bounds.summaries)
            return;
        shown = m_shown.insert(summary, Shown{});
    }
    // A line that comes while the one before is on its way replaces it
    // before it is sent: a flood of lines makes one call at a time.
    if (shown->sending) {
        shown->next = body;
        return;
    }
    shown->sending = true;
    send(summary, body, shown->id);
}

void DesktopNotifier::send(const QString& summary, const QString& body, uint replacesId)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    call << QStringLiteral("Tolvex")                                         // app_name
         << replacesId                                                       // replaces_id
         << QString()                                                        // app_icon
         << summary                                                          // summary
         << (m_markup == Markup::Read ? notificationBodyMarkup(body) : body) // body
         << QStringList()                                                    // actions
         << QVariantMap()                                                    // hints
         << ExpiryMs;                                                        // expire_timeout
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                sent(summary, finished->reply());
            });
}

void DesktopNotifier::sent(const QString& summary, const QDBusMessage& reply)
{
    const auto shown = m_shown.find(summary);
    if (shown == m_shown.end())
        return;
    shown->sending = false;
    const std::optional<QString> next = std::exchange(shown->next, std::nullopt);
    const bool answered =
        reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    if (answered) {
        shown->id = reply.arguments().constFirst().toUInt();
    } else {
        // A failure is not reported, but the service may have gone and a
        // different one may come, so its abilities are asked again.
        shown->id = 0;
        if (m_markup != Markup::Asking)
            m_markup = Markup::Unknown;
    }
    if (next)
        notify(summary, *next);
}

} // namespace tolvex
