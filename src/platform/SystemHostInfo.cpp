// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemHostInfo.h"

#include "common/ComputerName.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace tolvex {

namespace {

bool isUsableIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
}

} // namespace

QString SystemHostInfo::computerName() const
{
    return localComputerName();
}

QStringList SystemHostInfo::ipv4Addresses() const
{
    QStringList result;
    // The addresses the host's own name resolves to, in the resolver's order.
    const QHostInfo resolved = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& address : resolved.addresses()) {
        if (isUsableIPv4(address))
            result << address.toString();
    }
    if (!result.isEmpty())
        return result;

    // Debian maps the host name to 127.0.1.1; then the interfaces that are up
    // are the only honest answer.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (isUsableIPv4(entry.ip()))
                result << entry.ip().toString();
        }
    }
    return result;
}

} // namespace tolvex
