// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemHostInfo.h"

#include "common/ComputerName.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tolvex {

struct SystemHostInfo::OwnName {
    std::mutex mutex;
    /// The resolver's last answer for the host's own name.
    QStringList addresses;
    bool lookingUp = false;
};

QStringList usableIPv4Addresses(const QList<QHostAddress>& addresses)
{
    QStringList result;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            result << address.toString();
    }
    return result;
}

namespace {

/// The IPv4 addresses the resolver gives for a name, in its order; blocks for
/// as long as the resolver takes.
QList<QHostAddress> resolveIPv4(const QByteArray& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    QList<QHostAddress> addresses;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET)
            addresses << QHostAddress(entry->ai_addr);
    }
    ::freeaddrinfo(found);
    return addresses;
}

} // namespace

SystemHostInfo::SystemHostInfo() : m_ownName(std::make_shared<OwnName>()) {}

SystemHostInfo::~SystemHostInfo() = default;

QString SystemHostInfo::computerName() const
{
    return localComputerName();
}

void SystemHostInfo::lookUpOwnName() const
{
    {
        const std::lock_guard lock(m_ownName->mutex);
        if (m_ownName->lookingUp)
            return;
        m_ownName->lookingUp = true;
    }
    // A thread of its own that nobody waits for, not even the program's end:
    // a resolver that never answers must not hold up a window or an exit.
    // It shares only the record of the answer, which lives as long as either.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::thread([ownName = m_ownName, hostName = QByteArray(name)] {
        const QStringList addresses = usableIPv4Addresses(resolveIPv4(hostName));
        const std::lock_guard lock(ownName->mutex);
        ownName->addresses = addresses;
        ownName->lookingUp = false;
    }).detach();
}

QStringList SystemHostInfo::ipv4Addresses() const
{
    // Asked again each time, so that a changed answer is seen next time.
    lookUpOwnName();
    {
        const std::lock_guard lock(m_ownName->mutex);
        if (!m_ownName->addresses.isEmpty())
            return m_ownName->addresses;
    }

    // Debian maps the host name to 127.0.1.1, and a network without a name
    // server may not answer at all: then the interfaces that are up, in the
    // system's order, are the honest answer.
    QStringList result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            addresses << entry.ip();
        result << usableIPv4Addresses(addresses);
    }
    return result;
}

QList<QNetworkAddressEntry> SystemHostInfo::ipv4Networks() const
{
    QList<QNetworkAddressEntry> networks;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                networks << entry;
        }
    }
    return networks;
}

QString SystemHostInfo::localAddressToward(const QHostAddress& peer) const
{
    bool isIPv4 = false;
    const quint32 peerAddress = peer.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return {};
    // Connecting a datagram socket only asks the routing table which way the
    // peer lies and which source address that way takes; nothing is sent.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in toward{};
    toward.sin_family = AF_INET;
    toward.sin_port = htons(9); // any port does; this one is "discard"
    toward.sin_addr.s_addr = htonl(peerAddress);
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    const bool found =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&toward), sizeof toward) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
        local.sin_addr.s_addr != htonl(INADDR_ANY);
    ::close(fd);
    if (!found)
        return {};
    return QHostAddress(ntohl(local.sin_addr.s_addr)).toString();
}

} // namespace tolvex
