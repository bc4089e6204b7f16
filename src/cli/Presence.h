// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliFormat.h"
#include "core/Responder.h"
#include "core/Session.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tolvex {
class PeerDirectory;
class Tncq;
} // namespace tolvex

namespace tolvex::cli {

/// A user who is online but not at the keyboard: the session and the answers
/// of the desktop program, without its windows. Once started it answers the
/// network through the same rules, in the same bytes.
class Presence : public QObject {
    Q_OBJECT
public:
    Presence(Tncq& ncq, const QString& busyText, QObject* parent = nullptr);
    ~Presence() override;

    /// Announces the presence (a join with status 1 when away, else 0) and
    /// starts answering.
    void start(bool away);

    /// Goes offline: sends the quit, unless a kill message did already.
    void stop();

    Session& session() { return m_session; }

    /// Answers requests for the web share's address from now on, with the
    /// address the function makes; the share counts as switched on.
    void shareWeb(std::function<QString()> makeAddress);

Q_SIGNALS:
    /// A kill message named this presence; its quit has been sent already.
    void killed();

private:
    void attach();
    void detach();

    Tncq& m_ncq;
    Session m_session;
    Responder m_responder;
    bool m_started = false;
};

/// Everyone in the directory who is not offline, sorted by nickname (code
/// point order, so the order does not depend on the locale).
QList<WhoEntry> presentPeers(const PeerDirectory& peers);

} // namespace tolvex::cli
