// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

namespace tolvex {

/// A peer's state in the peer list; also the index of its picture in ImgNcq.
enum PeerState : int {
    StateOffline = 0,
    StateOnline = 1,
    StateAway = 2,
    StateUnread = 3,
};

/// The item data role that holds a peer's PeerState.
inline constexpr int PeerStateRole = Qt::UserRole + 1;

} // namespace tolvex
