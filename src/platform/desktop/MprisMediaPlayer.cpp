// SPDX-License-Identifier: GPL-3.0-or-later
#include "MprisMediaPlayer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QList>
#include <QUrl>

namespace tolvex {

namespace {

// A player is known by its full bus name, which starts with this prefix. That name is what
// findWindow returns and what sendCommand and windowTitle take as their window.
const QString NamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Only builds the call. The callers send it themselves, so that several can be under way before
// the first answer is waited for.
QDBusMessage propertyGet(const QString& service, const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, ObjectPath, PropertiesInterface,
                                                       QStringLiteral("Get"));
    call << interface << name;
    return call;
}

/// The value of a Properties.Get answer, or an invalid variant when the call
/// failed or ran out of time.
QVariant propertyValue(QDBusPendingCall& call)
{
    call.waitForFinished();
    const QDBusMessage reply = call.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps the property in a D-Bus variant, which has to be unpacked to reach the value
    // itself.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// Meaningful only once the call has finished, as an unfinished one is not yet an error. Other
// errors, such as an unknown property, do not count: there an answer did come.
bool timedOut(const QDBusPendingCall& call)
{
    return call.isError() && (call.error().type() == QDBusError::Timeout ||
                              call.error().type() == QDBusError::NoReply);
}

QVariantMap metadataMap(const QVariant& value)
{
    // A map nested in a variant arrives from the bus still marshalled, as a QDBusArgument, and
    // toMap() would give an empty map for that.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QString methodFor(int command)
{
    switch (command) {
    case MediaPlayer::Play:
        return QStringLiteral("Play");
    case MediaPlayer::Stop:
        return QStringLiteral("Stop");
    case MediaPlayer::Previous:
        return QStringLiteral("Previous");
    case MediaPlayer::Next:
        return QStringLiteral("Next");
    default:
        // The empty name makes sendCommand return without a call.
        return {};
    }
}

} // namespace

MprisMediaPlayer::MprisMediaPlayer(int timeoutMs)
    : MprisMediaPlayer(QDBusConnection::sessionBus(), timeoutMs)
{
}

MprisMediaPlayer::MprisMediaPlayer(const QDBusConnection& bus, int timeoutMs)
    : m_bus(bus), m_timeoutMs(timeoutMs)
{
}

QString MprisMediaPlayer::titleFromMetadata(const QVariantMap& metadata, const QString& identity)
{
    QString title = metadata.value(QStringLiteral("xesam:title")).toString();
    if (title.isEmpty())
        title = QUrl(metadata.value(QStringLiteral("xesam:url")).toString()).fileName();
    if (title.isEmpty())
        return identity.isEmpty() ? QString::fromLatin1(TitleTag) : identity;
    const QStringList artists = metadata.value(QStringLiteral("xesam:artist")).toStringList();
    QString artist = artists.join(QStringLiteral(", "));
    if (!artist.isEmpty())
        title = artist + QStringLiteral(" - ") + title;
    return title + QStringLiteral(" - ") + QString::fromLatin1(TitleTag);
}

bool MprisMediaPlayer::isSilent(const QString& name) const
{
    const auto silent = m_silentUntil.constFind(name);
    // An expired entry no longer counts, even before playerNames removes it.
    return silent != m_silentUntil.constEnd() && !silent->hasExpired();
}

void MprisMediaPlayer::markSilent(const QString& name)
{
    // Inserting replaces an earlier deadline, so each new time-out starts the pause afresh.
    m_silentUntil.insert(name, QDeadlineTimer(SilentPlayerPauseMs));
}

QStringList MprisMediaPlayer::playerNames()
{
    if (!m_bus.isConnected())
        return {};
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QStringList players;
    const QStringList names = reply.arguments().constFirst().toStringList();
    for (const QString& name : names) {
        if (name.startsWith(NamePrefix) && !isSilent(name))
            players << name;
    }
    // Also clears names that have left the bus, which would otherwise stay in the record for good.
    m_silentUntil.removeIf([](const auto& entry) { return entry.value().hasExpired(); });
    return players;
}

// The argument is ignored. With A paused, B hanging and C playing, B is marked silent and C
// returned; were C paused too, A would be returned as the first that did not time out.
QString MprisMediaPlayer::findWindow(const QString&)
{
    const QStringList players = playerNames();
    if (players.isEmpty())
        return {};
    // Every player is asked at once, so that the look-up takes one time-out
    // at most however many of them hang.
    QList<QDBusPendingCall> states;
    for (const QString& player : players) {
        states << m_bus.asyncCall(
            propertyGet(player, PlayerInterface, QStringLiteral("PlaybackStatus")), m_timeoutMs);
    }
    QString first;
    for (qsizetype i = 0; i < players.size(); ++i) {
        const QVariant state = propertyValue(states[i]);
        if (timedOut(states[i])) {
            markSilent(players[i]);
            continue;
        }
        if (state.toString() == QLatin1String("Playing"))
            return players[i];
        // A player whose call failed without a time-out can still be chosen here.
        if (first.isEmpty())
            first = players[i];
    }
    return first;
}

void MprisMediaPlayer::sendCommand(const QString& window, int command)
{
    const QString method = methodFor(command);
    if (window.isEmpty() || method.isEmpty() || !m_bus.isConnected())
        return;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(window, ObjectPath, PlayerInterface, method);
    // Blocks for up to the time-out. Only a missing answer silences the player; other errors are
    // dropped.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")))
        markSilent(window);
}

QString MprisMediaPlayer::windowTitle(const QString& window)
{
    if (window.isEmpty() || !m_bus.isConnected())
        return {};
    // Both calls go out before either is waited for, so a hanging player costs about one time-out,
    // not two.
    QDBusPendingCall metadataCall = m_bus.asyncCall(
        propertyGet(window, PlayerInterface, QStringLiteral("Metadata")), m_timeoutMs);
    QDBusPendingCall identityCall = m_bus.asyncCall(
        propertyGet(window, RootInterface, QStringLiteral("Identity")), m_timeoutMs);
    const QVariant metadata = propertyValue(metadataCall);
    const QVariant identity = propertyValue(identityCall);
    // Checked after propertyValue has waited. A missing identity alone is tolerated, since it only
    // serves as a fallback title.
    if (timedOut(metadataCall)) {
        markSilent(window);
        return {};
    }
    // A failed call gives no title, whereas a valid but empty map still leads to the identity or
    // TitleTag.
    if (!metadata.isValid())
        return {};
    return titleFromMetadata(metadataMap(metadata), identity.toString());
}

} // namespace tolvex
