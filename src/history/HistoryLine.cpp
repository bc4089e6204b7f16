// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryLine.h"

#include "common/Nicknames.h"

namespace tolvex::history {

// Guards and names the line kinds and decides when two conversations are the same one; the range
// test holds only while the LineKind numbers run without a gap.
bool isLineKind(int number)
{
    return number >= int(LineKind::MessageIn) && number <= int(LineKind::Error);
}

QString lineKindName(LineKind kind)
{
    switch (kind) {
    case LineKind::MessageIn:
        return QStringLiteral("in");
    case LineKind::MessageOut:
        return QStringLiteral("out");
    case LineKind::MsgEcho:
        return QStringLiteral("msg");
    case LineKind::NicknameChange:
        return QStringLiteral("nick");
    case LineKind::BusyReply:
        return QStringLiteral("busy");
    case LineKind::Error:
        return QStringLiteral("error");
    }
    return QString();
}

bool Conversation::sameAs(const Conversation& other) const
{
    // The board is the same as another board and never as a partner, so names are compared just
    // when both sides are private.
    if (m_board || other.m_board)
        return m_board == other.m_board;
    return nicknamesMatchAsAddressee(m_partner, other.m_partner);
}

} // namespace tolvex::history
