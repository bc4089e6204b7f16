// SPDX-License-Identifier: GPL-3.0-or-later
#include "Presence.h"

#include "messaging/BaseNcq.h"
#include "common/Nicknames.h"
#include "messaging/WireFormat.h"

namespace tolvex::cli {

const QString Presence::NoWebServerText = QStringLiteral("i do not run a webserver at this time!");

Presence::Presence(Tncq& ncq, QString busyText, QObject* parent)
    : QObject(parent), m_ncq(ncq), m_busyText(std::move(busyText))
{
    // Nothing is answered before start() or after going offline.
    m_ncq.OnProbe = [this](QString) {
        if (m_online)
            m_ncq.SendJoin(m_ncq.UserAway() ? 1 : 0);
    };

    // Private messages reach us whatever the letter case of the addressee,
    // accented letters included, as they reach the desktop program; while
    // away, each one is answered with the busy text.
    m_ncq.OnMessage = [this](QString Source, QString Destination, QString) {
        if (m_online && m_ncq.UserAway() &&
            nicknamesMatchAsAddressee(Destination, m_ncq.UserNick()))
            m_ncq.SendAway(Source, m_busyText);
    };

    // Like the desktop program: a saway naming us exactly makes us away without
    // a word on the network, so probes and private messages get away answers.
    m_ncq.OnSetAway = [this](QString Source) {
        if (m_online && Source == m_ncq.UserNick())
            m_ncq.SetUserAway(true);
    };

    m_ncq.OnKill = [this](QString Destination) {
        if (!m_online || Destination != m_ncq.UserNick())
            return;
        m_online = false;
        m_ncq.SendQuit();
        Q_EMIT killed();
    };

    m_ncq.OnAskWeb = [this](QString Source, QString Destination) {
        if (m_online && Destination == m_ncq.UserNick())
            m_ncq.SendError(Source, NoWebServerText);
    };
}

Presence::~Presence()
{
    // The component may outlive us; it must not call into a presence that is gone.
    m_ncq.OnProbe = nullptr;
    m_ncq.OnMessage = nullptr;
    m_ncq.OnSetAway = nullptr;
    m_ncq.OnKill = nullptr;
    m_ncq.OnAskWeb = nullptr;
}

void Presence::start(bool away)
{
    m_online = true;
    m_ncq.SetAway(away);
}

void Presence::stop()
{
    if (!m_online)
        return;
    m_online = false;
    m_ncq.SendQuit();
}

} // namespace tolvex::cli
