// SPDX-License-Identifier: GPL-3.0-or-later
#include "Presence.h"

#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "core/PeerDirectory.h"
#include "core/Session.h"
#include "messaging/BaseNcq.h"

#include <algorithm>

namespace tolvex::cli {

Presence::Presence(Core& core, QObject* parent) : QObject(parent), m_core(core)
{
    setListening(false);
    // Nobody sees a transcript here: what the presence says by itself is
    // part of the conversation too, kept while a history is open.
    connect(&m_core, &Core::busyReplySent, &m_core.history(), &HistoryRecorder::ownBusyReply);
    connect(&m_core, &Core::killed, this, [this] {
        // Gone from the network: nothing more is answered.
        m_started = false;
        setListening(false);
        Q_EMIT killed();
    });
}

Presence::~Presence()
{
    setListening(false);
}

void Presence::setListening(bool listening)
{
    // The rules hear the messaging component's events only while the user is
    // present.
    m_core.ncq1->blockSignals(!listening);
}

void Presence::start(bool away)
{
    m_started = true;
    setListening(true);
    m_core.session().announce(away);
}

void Presence::stop()
{
    if (!m_started)
        return;
    m_started = false;
    setListening(false);
    m_core.ncq1->SendQuit();
}

QList<WhoEntry> presentPeers(const PeerDirectory& peers)
{
    QList<WhoEntry> present;
    for (int row = 0; row < peers.count(); ++row) {
        const PeerState state = peers.stateAt(row);
        if (state != StateOffline)
            present << WhoEntry{peers.nickAt(row), state == StateAway};
    }
    std::sort(present.begin(), present.end(),
              [](const WhoEntry& a, const WhoEntry& b) { return a.nick < b.nick; });
    return present;
}

} // namespace tolvex::cli
