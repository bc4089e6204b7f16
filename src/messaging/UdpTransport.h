// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DatagramBatch.h"
#include "StreamPace.h"
#include "WireFormat.h"
#include "platform/DatagramTransport.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <chrono>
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
/// While datagrams come as a stream (the next one less than
/// StreamPace::Interval after the last), the transport stops waking for each
/// of them: it reads what gathered once every interval, so that a stream
/// costs one turn of the event loop per interval instead of one per datagram.
/// The first read that finds nothing ends the stream, and the next datagram
/// is handed over at once again: a datagram that comes alone never waits, one
/// within a stream waits at most the interval. A stream so fast that the
/// interval would fill much of the socket's buffer (where the system drops
/// what does not fit) is read at every turn of the event loop instead, as a
/// flood always was (see StreamPace).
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

    /// The receive buffer the listener asks the system for: datagrams that
    /// come while the program is busy wait there, up to what it holds.
    static constexpr int ReceiveBufferBytes = 1024 * 1024;

    /// True while a stream lasts and the listener is read on the clock.
    bool isGathering() const { return m_gathering.isActive(); }

Q_SIGNALS:
    /// A batch of datagramReceived() is over: the loop turns before the next.
    /// Whoever gathers what the datagrams make (lines of output) passes it on
    /// now.
    void batchDelivered();

private:
    /// The listener's readiness: whatever waits is handed over, and a stream
    /// starts gathering.
    void readWhenReady();
    /// The gathering interval has passed.
    void readGathered();
    /// Hands over what waits, up to m_maxPerTurn datagrams. Returns how many,
    /// or -1 when a handler deleted the transport; m_drained tells whether the
    /// socket was found empty.
    int deliverWaiting();
    /// Reads again on the clock, when m_pace says, given the time `since` the
    /// read before the last.
    void gatherNext(std::chrono::steady_clock::duration since);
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
    /// The last read of the listener brought fewer datagrams than it asked
    /// for: it emptied the socket.
    bool m_lastReadShort = false;
    /// The last deliverWaiting left nothing waiting that it knew of.
    bool m_drained = false;
    /// What the datagrams of the last deliverWaiting took of the socket's
    /// buffer, and the buffer's size, both as the system counts them.
    qint64 m_charged = 0;
    qint64 m_room = 0;
    StreamPace m_pace;
    QTimer m_gathering;
    /// When the listener was last read with datagrams waiting.
    std::chrono::steady_clock::time_point m_lastRead;
};

} // namespace tolvex
