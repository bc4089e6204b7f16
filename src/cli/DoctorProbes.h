// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `tolvex-cli doctor` on the real computer: gathers the facts (settings,
// interfaces, the route of broadcasts, the port, a probe through the messaging
// core, the firewall rules, the web share's port), then reports the verdicts.

#include "DoctorFacts.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvex::cli {

struct Invocation;

/// The report and the exit status that go with it.
struct DoctorRun {
    QByteArray output;
    int status = 0;
};

/// Runs every check and reports it (as JSON with --json). Waits for answers to
/// the probe for --seconds, two seconds unless told otherwise. Needs a
/// QCoreApplication.
DoctorRun runDoctor(const Invocation& invocation, const QString& settingsFile);

/// The settings file as the desktop program reads it, with `computerName` for
/// a nickname it does not take from the file.
SettingsFact readSettings(const QString& fileName, const QString& computerName);

/// Asks the kernel which way a datagram to 255.255.255.255 would go.
BroadcastRouteFact askBroadcastRoute();

/// The inodes of the sockets on a local port in a table of /proc/net (udp,
/// udp6, tcp, tcp6); for TCP only the listening ones.
QList<quint64> socketInodes(const QByteArray& table, quint16 port, bool tcp);

} // namespace tolvex::cli
