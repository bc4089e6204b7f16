// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the user may change to a typed nickname: the rules every nickname
// keeps (common/NicknameCheck.h), and then the peer list, where no one may
// already bear it.

#include "common/NicknameCheck.h"

#include <QString>

namespace tolvex {

class PeerDirectory;

/// Checks a typed nickname for a change from `own`. Refused besides the
/// reasons of checkNickname: a nickname that an entry of the peer list
/// matches as an addressee would (letter case ignored, accented letters
/// included), so that no one takes a name that would receive another user's
/// private messages. The user's own entry stands in the list too, so the own
/// nickname again, in any letter case, is refused as OwnAlready; any other
/// entry as Taken.
NicknameVerdict checkNicknameChange(const QString& typed, const PeerDirectory& peers,
                                    const QString& own);

} // namespace tolvex
