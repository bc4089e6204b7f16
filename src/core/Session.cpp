// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include "messaging/BaseNcq.h"

namespace tolvex {

// Keeps the session's state and signals changes to it. The nickname and the away flag live in the
// attached messaging component, the rest in members here. The setters compare first and stay
// silent when nothing changes; the methods that send do so before the matching signals go out.
// attach must come before anything that calls messaging(), while nickname() and away() can be read
// earlier and give an empty text and false.
Session::Session(QObject* parent) : QObject(parent) {}

Session::~Session() = default;

void Session::attach(Tncq& ncq)
{
    Q_ASSERT(!m_ncq);
    m_ncq = &ncq;
}

Tncq& Session::messaging() const
{
    Q_ASSERT(m_ncq);
    return *m_ncq;
}

QString Session::nickname() const
{
    return m_ncq ? m_ncq->UserNick() : QString();
}

void Session::setNickname(const QString& nickname)
{
    changeNickname(nickname, false);
}

void Session::changeNickname(const QString& nickname, bool announced)
{
    if (messaging().UserNick() == nickname)
        return;
    messaging().SetUserNick(nickname);
    Q_EMIT nicknameChanged(nickname, announced);
}

void Session::rename(const QString& nickname)
{
    // Renaming to the current nickname still sends the announcement, but raises no signal.
    messaging().SendNick(nickname);
    changeNickname(nickname, true);
}

bool Session::away() const
{
    return m_ncq && m_ncq->UserAway();
}

void Session::setAway(bool away)
{
    if (messaging().UserAway() == away)
        return;
    messaging().SetUserAway(away);
    Q_EMIT awayChanged(away);
}

void Session::toggleOnline()
{
    const bool goOnline = !m_online;
    if (goOnline)
        messaging().SendJoin(0);
    else
        messaging().SendQuit();
    setOnline(goOnline);
}

void Session::toggleAway()
{
    const bool goAway = !m_awayChosen;
    // Read before SetAway, to compare with the new state. After an away announcement from
    // elsewhere, wasAway is true and m_awayChosen false: the join is sent and awayChosenChanged
    // raised, but not awayChanged.
    const bool wasAway = away();
    // The join goes out first; it carries the new status.
    messaging().SetAway(goAway);
    if (wasAway != goAway)
        Q_EMIT awayChanged(goAway);
    setAwayChosen(goAway);
}

void Session::announce(bool awayNow)
{
    setOnline(true);
    const bool wasAway = away();
    messaging().SetAway(awayNow);
    if (wasAway != awayNow)
        Q_EMIT awayChanged(awayNow);
}

void Session::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}

void Session::setAwayChosen(bool chosen)
{
    if (m_awayChosen == chosen)
        return;
    m_awayChosen = chosen;
    Q_EMIT awayChosenChanged(chosen);
}

void Session::setWebServing(bool serving)
{
    if (m_webServing == serving)
        return;
    m_webServing = serving;
    Q_EMIT webServingChanged(serving);
}

void Session::floodHaltStarted()
{
    ++m_activeHalts;
    setPrivateSendingAllowed(false);
}

void Session::floodHaltEnded()
{
    // An end without a start leaves the count at 0. With two halts, the first end leaves 1 and
    // raises the signal; the second leaves 0 and raises none.
    if (m_activeHalts > 0)
        --m_activeHalts;
    // The first halt to end lifts the refusal, even while others still run.
    setPrivateSendingAllowed(true);
}

void Session::setPrivateSendingAllowed(bool allowed)
{
    if (m_privateSendingAllowed == allowed)
        return;
    m_privateSendingAllowed = allowed;
    Q_EMIT privateSendingAllowedChanged(allowed);
}

} // namespace tolvex
