// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HostInfo.h"

#include <QMap>

namespace tolvex::test {

/// A host with a given name, address list and routes.
class FakeHostInfo final : public HostInfo {
public:
    explicit FakeHostInfo(QString computer = QStringLiteral("host"), QStringList ipv4 = {})
        : name(std::move(computer)), addresses(std::move(ipv4))
    {
    }
    QString computerName() const override { return name; }
    QStringList ipv4Addresses() const override { return addresses; }
    QString localAddressToward(const QHostAddress& peer) const override
    {
        return routes.value(peer.toString());
    }
    QList<QNetworkAddressEntry> ipv4Networks() const override { return networks; }

    /// Adds an own network: an address and its prefix length ("10.213.0.1", 24).
    void addNetwork(const QString& address, int prefixLength)
    {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(address));
        entry.setPrefixLength(prefixLength);
        networks << entry;
    }

    QString name;
    QStringList addresses;
    /// The own address on the way to a peer's address; none for the others.
    QMap<QString, QString> routes;
    QList<QNetworkAddressEntry> networks;
};

} // namespace tolvex::test
