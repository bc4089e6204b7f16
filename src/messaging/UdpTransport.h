// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DatagramBatch.h"
#include "WireFormat.h"
#include "platform/DatagramTransport.h"

#include <QHostAddress>

#include <algorithm>
#include <memory>

class QSocketNotifier;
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
///
/// Received datagrams are handed over in batches: whatever waits on the socket
/// when the event loop comes by is announced in one go, in the order it came,
/// up to MaxPerTurn datagrams; then the loop turns once before the next batch,
/// so that the program keeps answering while a flood comes in. Nothing waits
/// in the program beyond one read of the socket: under overload, datagrams are
/// dropped by the system's buffer, as for any program that receives UDP.
///
/// A handler that waits in a nested event loop (a message box) still sees the
/// next datagrams, in order, while it waits.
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

    /// The most datagrams announced in one turn of the event loop, unless
    /// set otherwise.
    static constexpr int MaxPerTurn = 8 * DatagramBatch::Capacity;
    void setMaxPerTurn(int datagrams) { m_maxPerTurn = std::max(datagrams, 1); }

Q_SIGNALS:
    /// A batch of datagramReceived() is over: the loop turns before the next.
    /// Whoever gathers what the datagrams make (lines of output) passes it on
    /// now.
    void batchDelivered();

private:
    void deliverWaiting();
    void continueLater();

    UdpEndpoints m_endpoints;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QUdpSocket> m_client;
    QString m_lastSendError;
    /// What the last read of the listener brought, and the next one of it to
    /// announce. Shared by nested deliveries, so that the order holds.
    DatagramBatch m_batch;
    int m_next = 0;
    int m_maxPerTurn = MaxPerTurn;
    bool m_continuing = false;
};

} // namespace tolvex
