// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HostInfo.h"

namespace tolvex::test {

/// A host with a given name and address list.
class FakeHostInfo final : public HostInfo {
public:
    explicit FakeHostInfo(QString computer = QStringLiteral("host"), QStringList ipv4 = {})
        : name(std::move(computer)), addresses(std::move(ipv4))
    {
    }
    QString computerName() const override { return name; }
    QStringList ipv4Addresses() const override { return addresses; }

    QString name;
    QStringList addresses;
};

} // namespace tolvex::test
