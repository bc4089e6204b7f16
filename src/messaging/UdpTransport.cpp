// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpTransport.h"

#include <QAbstractEventDispatcher>
#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tolvex {

namespace {

// Socket objects are named "Client" or "server" and a number unique within the
// process, which tells them apart when debugging.
QString nextSocketName(const char* role)
{
    static std::atomic<int> counter{0};
    return QString::fromLatin1(role) + QString::number(++counter);
}

} // namespace

UdpTransport::UdpTransport(UdpEndpoints endpoints, QObject* parent)
    : DatagramTransport(parent), m_endpoints(std::move(endpoints)),
      m_client(std::make_unique<QUdpSocket>())
{
    m_client->setObjectName(nextSocketName("Client"));
    m_gathering.setTimerType(Qt::PreciseTimer);
    m_gathering.setInterval(StreamPace::Interval);
    connect(&m_gathering, &QTimer::timeout, this, &UdpTransport::readGathered);
}

UdpTransport::~UdpTransport()
{
    // The listener goes first, then the sender.
    m_readable.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    m_client.reset();
}

void UdpTransport::openSender()
{
    // Broadcasts reach the subnet directly or not at all: no proxy carries
    // them, and asking the system for one would start its proxy resolver
    // (a thread and libraries of its own) in every copy.
    m_client->setProxy(QNetworkProxy::NoProxy);
    if (!m_client->bind(QHostAddress::AnyIPv4, 0)) {
        throw TransportError("cannot open the sending socket: " +
                             m_client->errorString().toStdString());
    }
    const int allow = 1;
    ::setsockopt(static_cast<int>(m_client->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &allow,
                 sizeof allow);
}

bool UdpTransport::startListening(QString* error)
{
    // The listener is read straight from its descriptor, a batch of datagrams
    // per system call (see deliverWaiting).
    const int listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_endpoints.port);
    address.sin_addr.s_addr = htonl(m_endpoints.listenAddress.toIPv4Address());
    // Without SO_REUSEADDR: while one copy holds the port, no other can bind it.
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (listener >= 0)
            ::close(listener);
        return false;
    }
    m_listener = listener;
    // Room for bursts while the program is busy elsewhere (a repaint, a box,
    // a batch of lines): the system keeps what waits here and drops what
    // does not fit. It grants at most its own limit (net.core.rmem_max,
    // 208 KB unless the administrator raised it) and counts double what it
    // grants.
    const int wanted = ReceiveBufferBytes;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    int room = 0;
    socklen_t roomLength = sizeof room;
    if (::getsockopt(listener, SOL_SOCKET, SO_RCVBUF, &room, &roomLength) == 0)
        m_room = room;
    m_readable = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    m_readable->setObjectName(nextSocketName("server"));
    connect(m_readable.get(), &QSocketNotifier::activated, this, &UdpTransport::readWhenReady);
    // A handler that opens a message box waits in a nested event loop, where
    // the socket announces only what arrives from then on: the rest of the
    // batch the handler came from is handed over once that loop has nothing
    // else to do.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_next < m_batch.size())
                continueLater();
        });
    }
    return true;
}

bool UdpTransport::send(const QByteArray& datagram)
{
    if (m_client->state() != QAbstractSocket::BoundState) {
        m_lastSendError = QStringLiteral("the sending socket is not open");
        return false;
    }
    errno = 0;
    const bool sent = m_client->writeDatagram(datagram, m_endpoints.destination,
                                              m_endpoints.port) == datagram.size();
    if (sent) {
        m_lastSendError.clear();
    } else {
        // Qt words most failures of sendmsg() as "Unable to send a message"; the
        // system's reason (no route, message too long) is what helps a user.
        const int reason = errno;
        m_lastSendError = m_client->errorString();
        if (reason != 0)
            m_lastSendError +=
                QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(reason)));
    }
    // The other networks get the same bytes at once, even when the own
    // segment cannot be reached. Nothing to do, and nothing spent, when none
    // is listed.
    for (const QHostAddress& destination : otherNetworks())
        m_client->writeDatagram(datagram, destination, m_endpoints.port);
    return sent;
}

void UdpTransport::readWhenReady()
{
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - m_lastRead;
    const int delivered = deliverWaiting();
    if (delivered <= 0)
        return;
    // A handler's nested event loop may have read later meanwhile.
    m_lastRead = std::max(m_lastRead, now);
    // Waking costs more than handing a datagram over: while they come closer
    // together than the interval, each wake would bring one. Gathered, a read
    // brings all that came meanwhile.
    if (since < StreamPace::Interval && !m_gathering.isActive())
        gatherNext(since);
}

void UdpTransport::readGathered()
{
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - m_lastRead;
    // A handler that waits in a nested event loop (a message box) waits
    // inside this timer's timeout, and a timer does not fire again while its
    // timeout runs: meanwhile the listener announces what comes, as it does
    // outside a stream.
    m_readable->setEnabled(true);
    const int delivered = deliverWaiting();
    if (delivered < 0)
        return;
    if (delivered > 0) {
        m_lastRead = std::max(m_lastRead, now);
        gatherNext(since);
        return;
    }
    // The stream is over: the listener (on again above) wakes the transport
    // at once for the next datagram, or straight away for one that came
    // since the read.
    m_gathering.stop();
}

void UdpTransport::gatherNext(std::chrono::steady_clock::duration since)
{
    // While gathering, the clock reads, not the listener (which a nested
    // event loop may have woken again meanwhile).
    m_readable->setEnabled(false);
    const std::chrono::milliseconds interval = m_pace.next(m_charged, since, m_drained, m_room);
    if (m_gathering.intervalAsDuration() != interval)
        m_gathering.setInterval(interval);
    if (!m_gathering.isActive())
        m_gathering.start();
}

int UdpTransport::deliverWaiting()
{
    // A handler may end the program's use of the transport and delete it.
    const QPointer<UdpTransport> alive(this);
    int budget = m_maxPerTurn;
    int delivered = 0;
    qint64 charged = 0;
    // A read that brings fewer datagrams than it asked for has emptied the
    // socket: asking again would only cost a system call. Whatever comes
    // meanwhile wakes the notifier once more, or waits for the next gathering.
    // A handler's nested event loop may read in between: the last read,
    // whoever made it, tells.
    bool read = false;
    while (budget > 0) {
        if (m_next >= m_batch.size()) {
            if (read && m_lastReadShort)
                break;
            m_next = 0;
            const int asked = std::min(budget, DatagramBatch::Capacity);
            const int got = m_batch.receive(m_listener, asked);
            read = true;
            m_lastReadShort = got < asked;
            if (got == 0)
                break;
            for (int i = 0; i < got; ++i)
                charged += m_batch.datagram(i).size() + StreamPace::ChargePerDatagram;
        }
        const int index = m_next++;
        --budget;
        ++delivered;
        // A copy of its own, so that a handler waiting in a nested event loop
        // keeps its datagram whole while the next ones are read in there.
        const QByteArray datagram = m_batch.datagram(index);
        Q_EMIT datagramReceived(datagram, m_batch.sender(index));
        if (!alive)
            return -1;
    }
    m_charged = charged;
    m_drained = m_lastReadShort && m_next >= m_batch.size();
    if (m_next < m_batch.size())
        continueLater();
    if (delivered > 0)
        Q_EMIT batchDelivered();
    return delivered;
}

void UdpTransport::continueLater()
{
    if (m_continuing)
        return;
    m_continuing = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_continuing = false;
            if (m_next < m_batch.size())
                deliverWaiting();
        },
        Qt::QueuedConnection);
}

} // namespace tolvex
