// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QListWidgetItem;

namespace tolvex {

/// A peer's state in the peer list; also the index of its picture in ImgNcq.
enum PeerState : int {
    StateOffline = 0,
    StateOnline = 1,
    StateAway = 2,
    StateUnread = 3,
};

/// The item data role that holds an item's PeerState.
inline constexpr int PeerStateRole = 0x0100 + 1; // Qt::UserRole + 1

PeerState peerState(const QListWidgetItem* item);
void setPeerState(QListWidgetItem* item, PeerState state);


/// The order of the peer list and the query list: the collation of the user's
/// language, ignoring letter case, as a desktop's list controls sort their
/// captions.
bool nicknameSortsBefore(const QString& a, const QString& b);

} // namespace tolvex
