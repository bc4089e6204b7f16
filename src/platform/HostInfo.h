// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>
#include <QStringList>

namespace tolvex {

/// What the program asks of the host it runs on.
class HostInfo {
public:
    virtual ~HostInfo() = default;

    /// The computer's name (at most 15 characters), or empty when it cannot be had.
    virtual QString computerName() const = 0;

    /// The host's own IPv4 addresses in dotted form, best first; empty when none.
    virtual QStringList ipv4Addresses() const = 0;

    /// The host's own IPv4 address on the way to `peer`: the source address
    /// the system would give a datagram sent there, in dotted form. Empty
    /// when there is no way there, or when it cannot be told.
    virtual QString localAddressToward(const QHostAddress& peer) const
    {
        Q_UNUSED(peer);
        return {};
    }

    /// The host's own IPv4 networks: each IPv4 address of an interface that
    /// is up, loopback aside, with its netmask. Empty when none, or when it
    /// cannot be told.
    virtual QList<QNetworkAddressEntry> ipv4Networks() const { return {}; }
};

} // namespace tolvex
