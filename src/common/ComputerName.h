// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace tolvex {

/// The longest computer name, as the network has always known it.
inline constexpr int MaxComputerNameLength = 15;

/// The computer name within a host name: up to its first "." and at most 15
/// characters.
QString computerNameFromHostName(const QByteArray& hostName);

/// This computer's name as the system reports it, cut as above; empty when it
/// cannot be had.
QString localComputerName();

} // namespace tolvex
