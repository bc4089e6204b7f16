// SPDX-License-Identifier: GPL-3.0-or-later
#include "NicknameCheck.h"

#include "Nicknames.h"
#include "TextCodec.h"

namespace tolvex {

// Judges a nickname from its text alone and words every refusal. The verdict carries the converted
// nickname even when refused, ready for nicknameRefusalText. Taken and OwnAlready are only worded
// here; checkNickname does not set them.
NicknameVerdict checkNickname(const QString& typed)
{
    NicknameVerdict verdict{nicknameFromTyped(typed), std::nullopt};
    // The first match wins, so "a:+" is refused for the colon alone. Length counts UTF-8 bytes:
    // 32749 letters of two bytes each (65498) still fit.
    if (typed.contains(u':'))
        verdict.refusal = NicknameRefusal::HoldsColon;
    else if (typed.contains(u'+'))
        verdict.refusal = NicknameRefusal::HoldsPlus;
    else if (typed.isEmpty())
        verdict.refusal = NicknameRefusal::Empty;
    else if (encodeText(verdict.nickname).size() > MaxNicknameBytes)
        verdict.refusal = NicknameRefusal::TooLong;
    return verdict;
}

QString nicknameRefusalText(NicknameRefusal refusal, const QString& nickname)
{
    switch (refusal) {
    case NicknameRefusal::Empty:
        return QStringLiteral("A nickname cannot be empty.");
    case NicknameRefusal::HoldsColon:
        return QStringLiteral("A nickname cannot hold \":\".");
    case NicknameRefusal::HoldsPlus:
        return QStringLiteral("A nickname cannot hold \"+\".");
    case NicknameRefusal::TooLong:
        return QStringLiteral("A nickname cannot be longer than %1 bytes.").arg(MaxNicknameBytes);
    case NicknameRefusal::Taken:
        return QStringLiteral("\"%1\" is taken by another user.").arg(nickname);
    case NicknameRefusal::OwnAlready:
        return QStringLiteral("That is your nickname already.");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace tolvex
