// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one line entered into the input line of a conversation window or of the
// public board does. The rules only decide and remember the recent lines; the
// window carries the decision out, so the whole behaviour of Enter can be tested
// without a widget.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace tolvex {

/// A "/msg" command cut into its addressee and its text.
struct MsgCommand {
    QString nick;
    /// Normally starts with the blank that followed the nickname; it goes out
    /// with that blank.
    QString text;

    friend bool operator==(const MsgCommand&, const MsgCommand&) = default;
};

/// Cuts a line whose first four characters are "/msg" in any case of the letters
/// A to Z ("/MSG", "/msgx" too). The fifth character, normally the blank after
/// the command, is dropped whatever it is; of the rest R, the nickname is what
/// stands before the first blank (empty when R holds none) and the text runs
/// from that blank, included, to the end (all of R when R holds no blank).
/// Returns nothing for every other line.
std::optional<MsgCommand> splitMsgCommand(const QString& line);

/// The latest lines entered into one input line, for the flood test. The slots
/// are filled in turn and reused from the first once all are taken, so they
/// always hold the latest `Slots` lines, oldest not necessarily first.
template <int Slots> class RecentLineRing {
public:
    /// Stores the line in the next slot.
    void record(const QString& line)
    {
        if (m_count == Slots)
            m_count = 0;
        m_lines[m_count] = line;
        ++m_count;
    }

    /// True when every slot holds the same text, letter case counted.
    bool allSame() const
    {
        return std::all_of(m_lines.begin(), m_lines.end(),
                           [this](const QString& line) { return line == m_lines[0]; });
    }

    /// Forgets the lines; the next one still goes to the slot it was due for.
    void emptySlots()
    {
        for (QString& line : m_lines)
            line.clear();
    }

    const std::array<QString, Slots>& RecentLines() const { return m_lines; }
    /// The slot the next line goes to, 0 to Slots (Slots once the last slot
    /// has just been filled).
    int RecentCount() const { return m_count; }

private:
    std::array<QString, Slots> m_lines;
    int m_count = 0;
};

/// What the window does with one entered line. Each action names the steps in
/// the order the window takes them; "empty the input line" is always the last.
struct LineOutcome {
    enum class Action {
        /// An empty line: Enter is swallowed and nothing else happens.
        Ignore,
        /// "/clear" in a conversation window: empty the transcript and the
        /// input line.
        ClearTranscript,
        /// "/font" in a conversation window: what the Font action does, then
        /// empty the input line.
        ChooseFont,
        /// A "/msg" command: SendRaw(`rawText`), append `transcript` (the echo),
        /// empty the input line.
        SendMsgCommand,
        /// The flood stop: disable the input line, append `transcript`, disable
        /// the peer list's "Send Message", start the flood timer, empty the
        /// input line. The line is neither sent nor shown.
        FloodStop,
        /// An ordinary line in a conversation window: append `transcript` (the
        /// own line), SendPrivMsg(PeerNick, `line`), empty the input line.
        SendPrivate,
        /// An ordinary line on the public board: SendPublic(`line`), empty the
        /// input line. Nothing is appended: the line shows up when its
        /// broadcast comes back.
        SendPublic,
        /// An ordinary line in a conversation window whose partner's nickname
        /// was cut (see keptNickname): nothing can reach that partner, so
        /// append `transcript` (why) and keep the line in the input line.
        Unreachable,
    };

    Action action = Action::Ignore;
    /// Lines to append to this window's transcript, in order.
    QStringList transcript;
    /// The entered line.
    QString line;
    /// For SendMsgCommand: the command as cut by splitMsgCommand ...
    std::optional<MsgCommand> msg;
    /// ... and the clear text of its private-message datagram, for SendRaw.
    QString rawText;
};

/// The input line of a conversation window: every non-empty line is recorded
/// first, then "/clear", "/font" and "/msg" are carried out (a "/msg" is never
/// held back), and only then does the flood test hold back the fifth identical
/// line in a row. The slots are kept after a stop, so the same line is held
/// back again at once while any other line is sent.
class ChatLineRules {
public:
    static constexpr int Slots = 5;

    /// Decides what `line` does; `ownNick` is the user's nickname at this
    /// moment, `partner` the window's partner (none: one that can be reached).
    LineOutcome enter(const QString& line, const QString& ownNick,
                      const QString& partner = QString());

    const RecentLineRing<Slots>& recent() const { return m_recent; }

private:
    RecentLineRing<Slots> m_recent;
};

/// The input line of the public board: every non-empty line is recorded, then
/// the flood test comes first of all and holds back the third identical line in
/// a row, "/msg" lines included; a stop forgets the lines, so three more are
/// needed for the next one. "/clear" and "/font" mean nothing here and are sent
/// like any other line.
class PublicLineRules {
public:
    static constexpr int Slots = 3;

    /// Decides what `line` does; `ownNick` is the user's nickname at this moment.
    LineOutcome enter(const QString& line, const QString& ownNick);

    const RecentLineRing<Slots>& recent() const { return m_recent; }

private:
    RecentLineRing<Slots> m_recent;
};

} // namespace tolvex
