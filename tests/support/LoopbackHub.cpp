// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopbackHub.h"

namespace tolvex {

// Carries datagrams between transports inside one process. A transport's send() goes to its hub,
// which calls deliver() on the transports that listen; deliver() only queues the signal, so
// receivers hear of it once the event loop runs. Sending needs openSender() first, and receiving
// needs startListening(). Hub and transport hold each other through QPointer, so either may be
// destroyed first.
class LoopbackTransport final : public DatagramTransport {
    Q_OBJECT
public:
    LoopbackTransport(LoopbackHub* hub, QString host, QHostAddress address)
        : m_hub(hub), m_host(std::move(host)), m_address(std::move(address))
    {
    }
    ~LoopbackTransport() override
    {
        if (m_hub)
            m_hub->detach(this);
    }

    void openSender() override { m_senderOpen = true; }
    bool startListening(QString* error) override
    {
        if (!m_hub) {
            if (error)
                *error = QStringLiteral("the subnet is gone");
            return false;
        }
        return m_hub->listen(this, error);
    }
    bool send(const QByteArray& datagram) override
    {
        if (!m_senderOpen || !m_hub)
            return false;
        const bool sent = m_hub->send(datagram, m_address);
        // A copy that fails does not change the result, which speaks for the own subnet alone.
        for (const QHostAddress& destination : otherNetworks())
            m_hub->sendCopy(datagram, destination, m_address);
        return sent;
    }

    const QString& host() const { return m_host; }
    const QHostAddress& address() const { return m_address; }

    void deliver(const QByteArray& datagram, const QHostAddress& sender,
                 const std::shared_ptr<int>& inFlight)
    {
        // Counts as on its way until the call has run or has been dropped.
        ++*inFlight;
        // The pointer is null, but its deleter still runs when the last holder goes, whether the
        // queued call ran or was discarded. It owns a share of the counter, so it may outlast the
        // hub.
        std::shared_ptr<void> arrival(nullptr, [inFlight](void*) { --*inFlight; });
        // Queued with this transport as context: a transport destroyed before
        // the event loop gets there simply never hears of it.
        QMetaObject::invokeMethod(
            this, [this, datagram, sender, arrival] { Q_EMIT datagramReceived(datagram, sender); },
            Qt::QueuedConnection);
    }

private:
    QPointer<LoopbackHub> m_hub;
    QString m_host;
    QHostAddress m_address;
    bool m_senderOpen = false;
};

LoopbackHub::LoopbackHub(QObject* parent) : LoopbackHub(QStringLiteral("10.213.0"), parent) {}

LoopbackHub::LoopbackHub(const QString& prefix, QObject* parent) : QObject(parent), m_prefix(prefix)
{
}

LoopbackHub::~LoopbackHub() = default;

void LoopbackHub::route(LoopbackHub& first, LoopbackHub& second)
{
    // Call this once per pair, since a second entry would deliver each copy twice. Forwarding goes
    // one hop only.
    first.m_routes << &second;
    second.m_routes << &first;
}

QHostAddress LoopbackHub::broadcastAddress() const
{
    return QHostAddress(m_prefix + QStringLiteral(".255"));
}

std::unique_ptr<DatagramTransport> LoopbackHub::createTransport(const QString& host)
{
    // Each host has an address of its own on the subnet, prefix.1 upwards;
    // transports without a host name each count as a host.
    qsizetype index = host.isEmpty() ? -1 : m_hosts.indexOf(host);
    // A nameless transport arrives here with -1 and is listed too, so it uses up a number.
    if (index < 0) {
        m_hosts << host;
        index = m_hosts.size() - 1;
    }
    // Index 0 gives .1 and index 249 gives .250; index 250 starts again at .1, so .255 stays free
    // for the broadcast.
    const QHostAddress address(m_prefix + QStringLiteral(".%1").arg(index % 250 + 1));
    return std::make_unique<LoopbackTransport>(this, host, address);
}

void LoopbackHub::inject(const QByteArray& datagram, const QHostAddress& sender)
{
    m_traffic << datagram;
    for (const auto& listener : std::as_const(m_listeners)) {
        if (listener)
            listener->deliver(datagram, sender, m_inFlight);
    }
}

bool LoopbackHub::listen(LoopbackTransport* transport, QString* error)
{
    for (const auto& listener : std::as_const(m_listeners)) {
        if (listener && !transport->host().isEmpty() && listener->host() == transport->host()) {
            if (error)
                *error = QStringLiteral("The bound address is already in use");
            return false;
        }
    }
    m_listeners << transport;
    return true;
}

bool LoopbackHub::send(const QByteArray& datagram, const QHostAddress& sender)
{
    // Refused before inject(), so a dropped datagram never shows up in the traffic.
    if (!m_sendingAllowed)
        return false;
    inject(datagram, sender);
    return true;
}

bool LoopbackHub::sendCopy(const QByteArray& datagram, const QHostAddress& destination,
                           const QHostAddress& sender)
{
    // Noted before the check below, so copies() also holds those that were refused.
    m_copies << Copy{destination, datagram};
    if (!m_sendingAllowed)
        return false;
    deliverCopy(datagram, destination, sender);
    for (const auto& other : std::as_const(m_routes)) {
        if (other)
            other->deliverCopy(datagram, destination, sender);
    }
    return true;
}

void LoopbackHub::deliverCopy(const QByteArray& datagram, const QHostAddress& destination,
                              const QHostAddress& sender)
{
    const bool everyone = destination == broadcastAddress();
    bool arrived = false;
    for (const auto& listener : std::as_const(m_listeners)) {
        if (listener && (everyone || listener->address() == destination)) {
            listener->deliver(datagram, sender, m_inFlight);
            arrived = true;
        }
    }
    // A broadcast counts as traffic even when nobody listens, a unicast only when a listener has
    // that address. Several receivers still make one entry.
    if (arrived || everyone)
        m_traffic << datagram;
}

void LoopbackHub::detach(LoopbackTransport* transport)
{
    // Called from the transport's destructor, before QObject's own clears the QPointers, so the
    // entry still compares equal.
    m_listeners.removeAll(transport);
}

} // namespace tolvex

#include "LoopbackHub.moc"
