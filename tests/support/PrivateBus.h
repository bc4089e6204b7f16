// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tolvex::test {

/// A private message bus of the session type, started for one test. Its own
/// configuration names no service folders, so nothing can be started on demand
/// behind the test's back, and the user's own session bus is never reached.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    /// A new connection to this bus under a name of its own in this process.
    QDBusConnection connect(const QString& name);
    void disconnectAll();

    /// The bus's address; empty when the daemon did not start.
    QString address;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QStringList m_names;
};

} // namespace tolvex::test
