// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostInfo.h"

#include <memory>

namespace tolvex {

/// The real host: its name from the system; its addresses from the resolver
/// when it has answered for the host's own name, otherwise from the network
/// interfaces that are up.
///
/// Nothing here waits for the resolver: on a network without a name server a
/// lookup can take as long as the resolver's time-out, and the addresses are
/// asked for while a window waits. The own name is looked up in the
/// background instead, and its answer is used once it has come; until then,
/// and whenever it holds no address of the network, the interfaces answer.
class SystemHostInfo final : public HostInfo {
public:
    SystemHostInfo();
    ~SystemHostInfo() override;

    QString computerName() const override;
    QStringList ipv4Addresses() const override;
    QString localAddressToward(const QHostAddress& peer) const override;
    QList<QNetworkAddressEntry> ipv4Networks() const override;

private:
    struct OwnName;
    void lookUpOwnName() const;

    std::shared_ptr<OwnName> m_ownName;
};

/// The non-loopback IPv4 addresses among these, in their order, in dotted form.
QStringList usableIPv4Addresses(const QList<QHostAddress>& addresses);

} // namespace tolvex
