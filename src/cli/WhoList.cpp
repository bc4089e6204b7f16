// SPDX-License-Identifier: GPL-3.0-or-later
#include "WhoList.h"

#include "common/Nicknames.h"
#include "messaging/WireFormat.h"

#include <algorithm>

namespace tolvex::cli {

void WhoList::join(const QString& status, const QString& source)
{
    const bool away = status == u"1";
    // The loop returns at the first match, so a repeated join changes only the away state and
    // never adds a second entry.
    for (PeerState& peer : m_peers) {
        if (nicknamesEqualIgnoringAsciiCase(peer.nick, source)) {
            peer.away = away;
            return;
        }
    }
    m_peers << PeerState{source, away};
}

void WhoList::quit(const QString& source)
{
    // Compared exactly, unlike a join: after a join from "Bob", a quit from "bob" removes nothing.
    m_peers.removeIf([&](const PeerState& peer) { return peer.nick == source; });
}

void WhoList::setAway(const QString& source)
{
    // An unknown nickname adds no entry.
    for (PeerState& peer : m_peers) {
        if (nicknamesEqualIgnoringAsciiCase(peer.nick, source))
            peer.away = true;
    }
}

QList<PeerState> WhoList::present() const
{
    // Sorting a copy leaves the stored arrival order alone.
    QList<PeerState> sorted = m_peers;
    std::sort(sorted.begin(), sorted.end(),
              [](const PeerState& a, const PeerState& b) { return a.nick < b.nick; });
    return sorted;
}

} // namespace tolvex::cli
