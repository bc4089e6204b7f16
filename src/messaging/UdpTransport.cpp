// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpTransport.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <sys/socket.h>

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
      m_server(std::make_unique<QUdpSocket>()), m_client(std::make_unique<QUdpSocket>())
{
    m_server->setObjectName(nextSocketName("server"));
    m_client->setObjectName(nextSocketName("Client"));
}

UdpTransport::~UdpTransport()
{
    // The listener goes first, then the sender.
    m_server.reset();
    m_client.reset();
}

void UdpTransport::openSender()
{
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
    if (!m_server->bind(m_endpoints.listenAddress, m_endpoints.port,
                        QAbstractSocket::DontShareAddress)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server.get(), &QUdpSocket::readyRead, this, &UdpTransport::readPendingDatagrams);
    return true;
}

bool UdpTransport::send(const QByteArray& datagram)
{
    if (m_client->state() != QAbstractSocket::BoundState) {
        m_lastSendError = QStringLiteral("the sending socket is not open");
        return false;
    }
    errno = 0;
    if (m_client->writeDatagram(datagram, m_endpoints.destination, m_endpoints.port) !=
        datagram.size()) {
        // Qt words most failures of sendmsg() as "Unable to send a message"; the
        // system's reason (no route, message too long) is what helps a user.
        const int reason = errno;
        m_lastSendError = m_client->errorString();
        if (reason != 0)
            m_lastSendError +=
                QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(reason)));
        return false;
    }
    m_lastSendError.clear();
    return true;
}

void UdpTransport::readPendingDatagrams()
{
    const bool idle = m_received.isEmpty();
    while (m_server->hasPendingDatagrams())
        m_received.enqueue(m_server->receiveDatagram());
    // Each datagram is announced by a call of its own from the event loop, so a
    // handler that waits in a nested loop (a message box) still sees the next.
    if (idle && !m_received.isEmpty())
        QMetaObject::invokeMethod(this, &UdpTransport::deliverNext, Qt::QueuedConnection);
}

void UdpTransport::deliverNext()
{
    if (m_received.isEmpty())
        return;
    const QNetworkDatagram datagram = m_received.dequeue();
    if (!m_received.isEmpty())
        QMetaObject::invokeMethod(this, &UdpTransport::deliverNext, Qt::QueuedConnection);
    Q_EMIT datagramReceived(datagram.data(), datagram.senderAddress());
}

} // namespace tolvex
