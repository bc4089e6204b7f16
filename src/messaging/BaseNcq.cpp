// SPDX-License-Identifier: GPL-3.0-or-later
#include "BaseNcq.h"

#include "WireFormat.h"
#include "platform/Clock.h"
#include "platform/ErrorSeam.h"
#include "platform/HostInfo.h"

#include <QScopeGuard>

#include "platform/MessageBoxes.h"
#include <utility>

namespace tolvex {

namespace {

// A box that belongs to no window of ours: the copy has no desktop shell window
// to hang it on.
QObject* const NoOwner = nullptr;

constexpr int OpeningPauseMs = 200;

} // namespace

Tncq::Tncq(QObject* owner, std::unique_ptr<DatagramTransport> transport, Services services)
    : QObject(owner), m_services(services), m_transport(std::move(transport))
{
    m_transport->setParent(nullptr); // owned through m_transport, closed in our own order
    m_transport->openSender();
    connect(m_transport.get(), &DatagramTransport::datagramReceived, this,
            &Tncq::OnSocketDataAvailable);
}

void Tncq::openListener()
{
    if (std::exchange(m_listenerOpened, true))
        return;
    m_services.clock.pauseWhileDrawing(OpeningPauseMs);
    QString reason;
    m_listening = m_transport->startListening(&reason);
    if (!m_listening) {
        m_services.boxes.messageBox(
            NoOwner, QStringLiteral("Error!\n\ronly one instance of Tolvex is allowed!"),
            QStringLiteral("error initializing."));
    }
    if (m_loaded)
        Q_EMIT OnStarted();
}

Tncq::~Tncq()
{
    disconnect(m_transport.get(), nullptr, this, nullptr);
    m_transport.reset();
}

void Tncq::Loaded()
{
    if (!m_listenLater)
        openListener();
    SetUserNick(m_services.host.computerName());
    m_loaded = true;
    if (m_listenerOpened)
        Q_EMIT OnStarted();
}

void Tncq::SetUserAway(bool away)
{
    m_userAway = away;
}

void Tncq::SetUserNick(const QString& nick)
{
    m_userNick = nick;
}

void Tncq::SendPublic(const QString& text)
{
    SendRaw(wire::publicText(m_userNick, text));
}

void Tncq::SendJoin(std::uint8_t status)
{
    SendRaw(wire::joinText(m_userNick, status));
}

void Tncq::SendQuit()
{
    SendRaw(wire::quitText(m_userNick));
}

void Tncq::SendPrivMsg(const QString& addressee, const QString& text)
{
    SendRaw(wire::privateMessageText(m_userNick, addressee, text));
}

void Tncq::SendError(const QString& addressee, const QString& text)
{
    SendRaw(wire::errorText(m_userNick, addressee, text));
}

void Tncq::SendNick(const QString& newNick)
{
    SendRaw(wire::nickText(m_userNick, newNick));
}

void Tncq::SendWebAddress(const QString& addressee, const QString& address)
{
    SendRaw(wire::webAddressText(m_userNick, addressee, address));
}

void Tncq::AskWebAddress(const QString& addressee)
{
    SendRaw(wire::askWebText(m_userNick, addressee));
}

void Tncq::SendAway(const QString& addressee, const QString& reason)
{
    SendRaw(wire::awayText(m_userNick, addressee, reason));
}

void Tncq::SetAway(bool away)
{
    SendJoin(away ? 1 : 0);
    m_userAway = away;
}

void Tncq::SendRaw(const QString& text)
{
    // Nothing is acknowledged or repeated on this network, so a datagram that
    // cannot leave is simply lost, like one lost on the way.
    m_transport->send(wire::toDatagram(text));
}

void Tncq::GetLocalIP(std::uint8_t index, QString& address)
{
    const QStringList addresses = m_services.host.ipv4Addresses();
    if (index < addresses.size()) {
        address = addresses.at(index);
    } else if (!addresses.isEmpty()) {
        address = addresses.first();
    } else {
        m_services.boxes.messageBox(NoOwner, QStringLiteral("No IP!"), QStringLiteral("error."));
    }
}

void Tncq::OnSocketDataAvailable(const QByteArray& datagram, const QHostAddress& sender)
{
    const auto message = wire::parse(wire::fromDatagram(datagram));
    if (!message)
        return;
    // Restored afterwards: a handler may run a nested event loop in which the
    // next datagram is handled.
    const QHostAddress outer = std::exchange(m_currentSender, sender);
    const auto restore = qScopeGuard([&] { m_currentSender = outer; });
    // A handler that fails ends the handling of this datagram only; the error
    // goes to the application's error box and the copy goes on.
    ErrorSeam(m_services.boxes).run([&] { dispatch(*message); });
}

void Tncq::dispatch(const wire::Message& message)
{
    const QStringList& a = message.arguments;
    switch (message.kind) {
    case wire::Kind::Probe:
        return Q_EMIT OnProbe(a[0]);
    case wire::Kind::Join:
        return Q_EMIT OnJoin(a[0], a[1]);
    case wire::Kind::Quit:
        return Q_EMIT OnQuit(a[0]);
    case wire::Kind::Nick:
        return Q_EMIT OnNick(a[0], a[1]);
    case wire::Kind::Public:
        return Q_EMIT OnPublic(a[0], a[1]);
    case wire::Kind::PrivateMessage:
        return Q_EMIT OnMessage(a[0], a[1], a[2]);
    case wire::Kind::Away:
        return Q_EMIT OnAway(a[0], a[1], a[2]);
    case wire::Kind::Error:
        return Q_EMIT OnError(a[0], a[1], a[2]);
    case wire::Kind::AskWeb:
        return Q_EMIT OnAskWeb(a[0], a[1]);
    case wire::Kind::GetWeb:
        return Q_EMIT OnGetWeb(a[0], a[1], a[2]);
    case wire::Kind::SetAway:
        return Q_EMIT OnSetAway(a[0]);
    case wire::Kind::Kill:
        return Q_EMIT OnKill(a[0]);
    case wire::Kind::FtpAddress:
        return Q_EMIT OnFtpGetAddress(a[0], a[1], a[2], a[3]);
    case wire::Kind::SearchResult:
        return Q_EMIT OnSearchResult(a[0], a[1], a[2], a[3], a[4]);
    }
}

} // namespace tolvex
