// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineRules.h"

#include "TextBounds.h"
#include "TranscriptLines.h"
#include "common/TextCodec.h"
#include "messaging/WireFormat.h"

namespace tolvex {

namespace {

using Action = LineOutcome::Action;

LineOutcome outcome(Action action, const QString& line, QStringList transcript = {})
{
    LineOutcome result;
    result.action = action;
    result.line = line;
    result.transcript = std::move(transcript);
    return result;
}

LineOutcome msgOutcome(const QString& line, const MsgCommand& msg, const QString& ownNick)
{
    LineOutcome result =
        outcome(Action::SendMsgCommand, line, {transcript::msgEcho(msg.nick, msg.text)});
    result.msg = msg;
    result.rawText = wire::privateMessageText(ownNick, msg.nick, msg.text);
    return result;
}

} // namespace

std::optional<MsgCommand> splitMsgCommand(const QString& line)
{
    if (asciiLower(line.left(4)) != QLatin1String("/msg"))
        return std::nullopt;

    // The character after the command is dropped whole: a character outside
    // the basic plane takes two code units, and leaving half of it would put a
    // broken character at the start of the nickname.
    qsizetype start = 5;
    if (line.size() > 5 && line.at(4).isHighSurrogate() && line.at(5).isLowSurrogate())
        start = 6;
    const QString rest = line.mid(start);

    const qsizetype blank = rest.indexOf(u' ');
    if (blank < 0)
        return MsgCommand{QString(), rest};
    return MsgCommand{rest.left(blank), rest.mid(blank)};
}

LineOutcome ChatLineRules::enter(const QString& line, const QString& ownNick,
                                 const QString& partner)
{
    if (line.isEmpty())
        return {};

    // Commands are recorded too, so that they break a run of identical lines.
    m_recent.record(line);

    const QString lowered = asciiLower(line);
    if (lowered == QLatin1String("/clear"))
        return outcome(Action::ClearTranscript, line);
    if (lowered == QLatin1String("/font"))
        return outcome(Action::ChooseFont, line);
    if (const std::optional<MsgCommand> msg = splitMsgCommand(line))
        return msgOutcome(line, *msg, ownNick);

    // The line would go to a nickname nobody bears: the user keeps it.
    if (isCutNickname(partner))
        return outcome(Action::Unreachable, line, {transcript::cannotReachCutNickname()});

    // The slots stay as they are: the same line is held back again straight
    // away, any other one is sent and ends the run.
    if (m_recent.allSame())
        return outcome(Action::FloodStop, line, transcript::chatFloodStop());

    return outcome(Action::SendPrivate, line, {transcript::message(ownNick, line)});
}

LineOutcome PublicLineRules::enter(const QString& line, const QString& ownNick)
{
    if (line.isEmpty())
        return {};

    m_recent.record(line);

    // On the board the flood test comes before anything else, so a repeated
    // "/msg" is held back as well.
    if (m_recent.allSame()) {
        m_recent.emptySlots();
        return outcome(Action::FloodStop, line, transcript::publicFloodStop());
    }

    if (const std::optional<MsgCommand> msg = splitMsgCommand(line))
        return msgOutcome(line, *msg, ownNick);

    return outcome(Action::SendPublic, line);
}

} // namespace tolvex
