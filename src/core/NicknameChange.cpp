// SPDX-License-Identifier: GPL-3.0-or-later
#include "NicknameChange.h"

#include "PeerDirectory.h"
#include "common/Nicknames.h"

namespace tolvex {

// Runs the general nickname check first and consults the peer list only for a name that passed it,
// so a refusal found earlier keeps its reason.
NicknameVerdict checkNicknameChange(const QString& typed, const PeerDirectory& peers,
                                    const QString& own)
{
    NicknameVerdict verdict = checkNickname(typed);
    if (verdict.accepted() && peers.containsAddressee(verdict.nickname)) {
        // A match is refused either way; comparing with the own nickname only picks the reason.
        verdict.refusal = nicknamesMatchAsAddressee(verdict.nickname, own)
                              ? NicknameRefusal::OwnAlready
                              : NicknameRefusal::Taken;
    }
    return verdict;
}

} // namespace tolvex
