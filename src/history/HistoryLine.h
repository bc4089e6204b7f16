// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One line of a transcript as the history keeps it: when it came, in which
// conversation, under which own nickname, what kind of line it is, and its
// text exactly as the transcript shows it.

#include <QDateTime>
#include <QString>

namespace tolvex::history {

/// What a transcript line is. The numbers are stored in the database: never
/// renumber them, only add.
enum class LineKind {
    MessageIn = 0,      // "<" + partner + "> " + text
    MessageOut = 1,     // "<" + own nickname + "> " + text
    MsgEcho = 2,        // "*" + nickname + "* ->" + text, the echo of "/msg"
    NicknameChange = 3, // "*** " + old + " changed handle to " + new
    BusyReply = 4,      // a partner's automatic reply while away
    Error = 5,          // an error message addressed to the user
};

/// Whether the number is a kind this program knows.
bool isLineKind(int number);

/// A short name for each kind ("in", "out", "msg", "nick", "busy", "error"),
/// the same in every output of the program.
QString lineKindName(LineKind kind);

/// The public board, or the private conversation with one partner. Two
/// partners are the same conversation when their nicknames match the way a
/// conversation window finds its partner (see common/Nicknames.h).
class Conversation {
public:
    static Conversation board() { return Conversation(true, QString()); }
    static Conversation with(const QString& partner) { return Conversation(false, partner); }
    Conversation() = default;

    bool isBoard() const { return m_board; }
    /// The partner's nickname; empty for the board.
    const QString& partner() const { return m_partner; }

    /// The same conversation, whatever the letter case of the partner's name.
    bool sameAs(const Conversation& other) const;
    /// Same conversation, same spelling.
    bool operator==(const Conversation& other) const = default;

private:
    Conversation(bool board, const QString& partner) : m_board(board), m_partner(partner) {}

    bool m_board = false;
    QString m_partner;
};

struct HistoryLine {
    /// Given by the history when the line is stored: later lines have larger
    /// numbers. 0 for a line not stored yet.
    qint64 id = 0;
    /// When the line reached the transcript. Kept to the millisecond; read
    /// back in local time. Left invalid, the store takes the time the line is
    /// handed over (cheaper for the caller than asking for the local time).
    QDateTime time;
    Conversation conversation;
    /// The user's own nickname when the line came.
    QString ownNick;
    LineKind kind = LineKind::MessageIn;
    /// Exactly as the transcript shows it.
    QString text;
};

} // namespace tolvex::history
