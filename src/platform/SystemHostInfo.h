// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostInfo.h"

namespace tolvex {

/// The real host: its name from the system, its addresses from the resolver or,
/// failing that, from the network interfaces that are up.
class SystemHostInfo final : public HostInfo {
public:
    QString computerName() const override;
    QStringList ipv4Addresses() const override;
};

} // namespace tolvex
