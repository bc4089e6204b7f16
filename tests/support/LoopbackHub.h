// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DatagramTransport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvex {

class LoopbackTransport;

/// An in-process subnet. Every datagram sent through one of its transports is
/// delivered, later and through the event loop like a real socket's, to every
/// transport that listens, the sender's own included.
///
/// Transports may be given a host name: like the real port, listening is
/// exclusive per host, so two copies "on the same machine" can be played.
///
/// A transport's other networks (DatagramTransport::otherNetworks) get their
/// copies too: a copy to this subnet's broadcast address reaches every
/// listener here once more, one to a host's address that host; and where two
/// subnets are joined by route(), the same holds for the other subnet's
/// addresses.
class LoopbackHub : public QObject {
    Q_OBJECT
public:
    explicit LoopbackHub(QObject* parent = nullptr);
    /// A subnet whose hosts are numbered after `prefix`: "10.213.1" gives
    /// 10.213.1.1, .2 and so on, and the broadcast address 10.213.1.255.
    explicit LoopbackHub(const QString& prefix, QObject* parent = nullptr);
    ~LoopbackHub() override;

    /// Joins two subnets through a router that forwards unicast and directed
    /// broadcasts both ways (but not the limited broadcast, like any router).
    static void route(LoopbackHub& first, LoopbackHub& second);

    /// The subnet's directed broadcast address.
    QHostAddress broadcastAddress() const;

    /// A new transport on this subnet. Transports with the same non-empty host
    /// name share one listening port (and one address).
    std::unique_ptr<DatagramTransport> createTransport(const QString& host = {});

    /// The address a peer outside this process sends from.
    static inline const QHostAddress Outsider{QStringLiteral("10.213.0.254")};

    /// Delivers a datagram as if a peer outside this process had sent it.
    void inject(const QByteArray& datagram, const QHostAddress& sender = Outsider);

    /// Every datagram sent or injected so far, in order, with the copies that
    /// reached this subnet.
    const QList<QByteArray>& traffic() const { return m_traffic; }
    void clearTraffic()
    {
        m_traffic.clear();
        m_copies.clear();
    }

    /// A datagram sent to one of a transport's other networks.
    struct Copy {
        QHostAddress destination;
        QByteArray datagram;
        friend bool operator==(const Copy&, const Copy&) = default;
    };
    /// Every copy sent from this subnet so far, in order, wherever it went.
    const QList<Copy>& copies() const { return m_copies; }

    /// When false, sends fail (and are dropped) as on a network that is down.
    void setSendingAllowed(bool allowed) { m_sendingAllowed = allowed; }

    /// True when no datagram is still on its way to a listener.
    bool idle() const { return *m_inFlight == 0; }

private:
    friend class LoopbackTransport;
    bool listen(LoopbackTransport* transport, QString* error);
    bool send(const QByteArray& datagram, const QHostAddress& sender);
    bool sendCopy(const QByteArray& datagram, const QHostAddress& destination,
                  const QHostAddress& sender);
    /// Delivers a copy when the address lies here.
    void deliverCopy(const QByteArray& datagram, const QHostAddress& destination,
                     const QHostAddress& sender);
    void detach(LoopbackTransport* transport);

    QString m_prefix;
    QList<QPointer<LoopbackHub>> m_routes;
    QList<QPointer<LoopbackTransport>> m_listeners;
    QList<QByteArray> m_traffic;
    QList<Copy> m_copies;
    QStringList m_hosts;
    bool m_sendingAllowed = true;
    std::shared_ptr<int> m_inFlight = std::make_shared<int>(0);
};

} // namespace tolvex
