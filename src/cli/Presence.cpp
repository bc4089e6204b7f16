// SPDX-License-Identifier: GPL-3.0-or-later
#include "Presence.h"

#include "core/PeerDirectory.h"
#include "messaging/BaseNcq.h"

#include <algorithm>

namespace tolvex::cli {

Presence::Presence(Tncq& ncq, const QString& busyText, QObject* parent)
    : QObject(parent), m_ncq(ncq), m_responder(m_session)
{
    m_session.attach(ncq);
    m_session.setBusyText(busyText);
}

Presence::~Presence()
{
    detach();
}

void Presence::attach()
{
    // The desktop program's main window forwards the same events to the
    // same answers.
    m_ncq.OnProbe = [this](QString) { m_responder.answerProbe(); };
    m_ncq.OnMessage = [this](QString Source, QString Destination, QString) {
        m_responder.acceptPrivateMessage(Source, Destination);
    };
    m_ncq.OnSetAway = [this](QString Source) { m_responder.applyAwayAnnouncement(Source); };
    m_ncq.OnKill = [this](QString Destination) {
        if (!m_responder.obeyKill(Destination))
            return;
        // Gone from the network: nothing more is answered.
        detach();
        m_started = false;
        Q_EMIT killed();
    };
    m_ncq.OnAskWeb = [this](QString Source, QString Destination) {
        m_responder.answerWebRequest(Source, Destination);
    };
}

void Presence::detach()
{
    // The component may outlive us; it must not call into a presence that is
    // gone.
    m_ncq.OnProbe = nullptr;
    m_ncq.OnMessage = nullptr;
    m_ncq.OnSetAway = nullptr;
    m_ncq.OnKill = nullptr;
    m_ncq.OnAskWeb = nullptr;
}

void Presence::start(bool away)
{
    m_started = true;
    attach();
    m_session.announce(away);
}

void Presence::stop()
{
    if (!m_started)
        return;
    m_started = false;
    detach();
    m_ncq.SendQuit();
}

void Presence::shareWeb(std::function<QString()> makeAddress)
{
    m_responder.setWebAddress(std::move(makeAddress));
    m_session.setWebServing(true);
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
