// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliFormat.h"

#include <QList>
#include <QString>

namespace tolvex::cli {

/// The answers to a probe, kept the way the desktop program's peer list keeps
/// them: a join updates the entry whose nickname matches ignoring the case of
/// A to Z (the first spelling heard stays) or adds one; status "1" is away,
/// any other status online; a quit removes the entry of exactly that nickname;
/// a saway makes every matching entry away.
class WhoList {
public:
    void join(const QString& status, const QString& source);
    void quit(const QString& source);
    void setAway(const QString& source);

    /// Everyone present, sorted by nickname (code point order, so the order does
    /// not depend on the locale).
    QList<PeerState> present() const;

private:
    QList<PeerState> m_peers;
};

} // namespace tolvex::cli
