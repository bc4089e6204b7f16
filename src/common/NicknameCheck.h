// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which nicknames a copy may take, and why one is refused, in one place for
// every caller: the options dialog, tolvex-cli's --nick, the doctor and the
// settings loader. Whether another user bears the nickname already needs the
// peer list: core/NicknameChange.h adds that.

#include <QString>

#include <optional>

namespace tolvex {

/// The most bytes (UTF-8) a nickname may have: with it, the longest message
/// that carries nothing but the nickname, a join with its status
/// ("join://" NICK ":1"), still fills no more than the largest datagram
/// (65507 bytes, the most one IPv4 UDP datagram can carry). The wire format
/// checks at build time that the two agree.
inline constexpr qsizetype MaxNicknameBytes = 65507 - 9;

enum class NicknameRefusal {
    Empty,      ///< names nobody
    HoldsColon, ///< ":" ends the nickname field of every message
    HoldsPlus,  ///< "+" separates the sender from the addressee of a private message
    TooLong,    ///< its join would not fit in one datagram: nobody would see the user
    Taken,      ///< another user bears it (letter case ignored as for an addressee)
    OwnAlready, ///< it is the user's own nickname already
};

/// What a nickname check decided.
struct NicknameVerdict {
    /// The nickname as it would be taken: blanks turned into "_".
    QString nickname;
    /// Why it is refused; nothing when it may be taken.
    std::optional<NicknameRefusal> refusal;

    bool accepted() const { return !refusal; }

    friend bool operator==(const NicknameVerdict&, const NicknameVerdict&) = default;
};

/// Checks a nickname as typed (or stored) on its own, without the peer list:
/// ":" first, then "+", then empty, then the length. Blanks become "_" (see
/// nicknameFromTyped); they are never a reason to refuse.
NicknameVerdict checkNickname(const QString& typed);

/// The reason in one plain sentence, as the options dialog shows it beside the
/// nickname box:
///     "A nickname cannot be empty."
///     "A nickname cannot hold ":"."
///     "A nickname cannot hold "+"."
///     "A nickname cannot be longer than 65498 bytes."
///     ""bob" is taken by another user."
///     "That is your nickname already."
/// `nickname` is the refused nickname (only the "taken" text names it).
QString nicknameRefusalText(NicknameRefusal refusal, const QString& nickname);

} // namespace tolvex
