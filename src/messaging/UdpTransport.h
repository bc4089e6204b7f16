// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WireFormat.h"
#include "platform/DatagramTransport.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QQueue>

#include <memory>

class QUdpSocket;

namespace tolvex {

/// Where a copy sends and listens. The defaults are the subnet's: every datagram
/// to the limited broadcast address, listening on every interface. Tests point
/// both at the loopback address and a port of their own.
struct UdpEndpoints {
    QHostAddress destination{QHostAddress::Broadcast};
    QHostAddress listenAddress{QHostAddress::AnyIPv4};
    std::uint16_t port = wire::Port;
};

/// The real transport: a sending socket bound to any local address and a free
/// port, with broadcasting allowed, and a listening socket bound without
/// address sharing, so that a second copy on the machine cannot listen.
class UdpTransport final : public DatagramTransport {
    Q_OBJECT
public:
    explicit UdpTransport(UdpEndpoints endpoints = {}, QObject* parent = nullptr);
    ~UdpTransport() override;

    void openSender() override;
    bool startListening(QString* error) override;
    bool send(const QByteArray& datagram) override;

    /// Why the last send failed; empty when it succeeded. Lets a caller that
    /// must not fail silently (the command line) say what went wrong.
    QString lastSendError() const { return m_lastSendError; }

private:
    void readPendingDatagrams();
    void deliverNext();

    UdpEndpoints m_endpoints;
    std::unique_ptr<QUdpSocket> m_server;
    std::unique_ptr<QUdpSocket> m_client;
    QQueue<QNetworkDatagram> m_received;
    QString m_lastSendError;
};

} // namespace tolvex
