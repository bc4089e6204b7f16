// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliFormat.h"

#include <QObject>

namespace tolvex {
class Core;
class PeerDirectory;
} // namespace tolvex

namespace tolvex::cli {

/// A user who is online but not at the keyboard: a core without windows,
/// answering the network through the same rules as the desktop program, in
/// the same bytes, from the moment it is started until it stops or a kill
/// names it. Before and after, the core hears nothing.
class Presence : public QObject {
    Q_OBJECT
public:
    /// Takes over a core that has been started quietly.
    explicit Presence(Core& core, QObject* parent = nullptr);
    ~Presence() override;

    /// Announces the presence (a join with status 1 when away, else 0) and
    /// starts answering.
    void start(bool away);

    /// Goes offline: sends the quit, unless a kill message did already.
    void stop();

Q_SIGNALS:
    /// A kill message named this presence; its quit has been sent already.
    void killed();

private:
    void setListening(bool listening);

    Core& m_core;
    bool m_started = false;
};

/// Everyone in the directory who is not offline, sorted by nickname (code
/// point order, so the order does not depend on the locale).
QList<WhoEntry> presentPeers(const PeerDirectory& peers);

} // namespace tolvex::cli
