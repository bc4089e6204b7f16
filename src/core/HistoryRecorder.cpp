// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryRecorder.h"

#include "Conversations.h"
#include "Limits.h"
#include "LineRules.h"
#include "Session.h"
#include "TextBounds.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

namespace tolvex {

using history::Conversation;
using history::HistoryStore;
using history::LineKind;

// Both connections stand from the start, whether or not a history is open; record() drops what
// comes without a store. The partner's name is looked up by number as each signal is handled, so a
// line is filed under the name the conversation has then.
HistoryRecorder::HistoryRecorder(const Session& session, Conversations& conversations,
                                 QObject* parent)
    : QObject(parent), m_session(session)
{
    connect(&conversations, &Conversations::messageArrived, this,
            [this, &conversations](int number, const QString& line) {
                record(Conversation::with(conversations.partner(number)), LineKind::MessageIn,
                       line);
            });
    connect(&conversations, &Conversations::handleChangeWritten, this,
            [this, &conversations](int number, const QString& line) {
                record(Conversation::with(conversations.partner(number)),
                       LineKind::NicknameChange, line);
            });
}

// Defined here because the header only declares HistoryStore, and destroying m_store needs the
// complete type.
HistoryRecorder::~HistoryRecorder() = default;

void HistoryRecorder::open(const QString& databasePath, const history::Retention& retention)
{
    close();
    m_store = std::make_unique<HistoryStore>(
        databasePath, retention,
        HistoryStore::QueueBounds{limits::HistoryLinesWaiting, limits::HistoryBytesWaiting});
    connect(m_store.get(), &HistoryStore::opened, this, &HistoryRecorder::opened);
    connect(m_store.get(), &HistoryStore::turnedOff, this, &HistoryRecorder::turnedOff);
    connect(m_store.get(), &HistoryStore::cleared, this, &HistoryRecorder::cleared);
    connect(m_store.get(), &HistoryStore::linesDropped, this,
            [this](qint64, const QString& message) { Q_EMIT linesDropped(message); });
}

void HistoryRecorder::close()
{
    // A null m_store is the only mark of a closed history: record() then drops lines, and follow()
    // knows that it must open a store again.
    m_store.reset();
}

void HistoryRecorder::follow(const history::HistorySettings& settings,
                             const QString& databasePath)
{
    using history::HistorySettings;
    // Runs again long after follow() has returned, so it holds the path by value and the settings
    // by reference. It decides afresh from the current settings each time, whichever of them
    // changed.
    const auto apply = [this, &settings, databasePath] {
        if (!settings.keepHistory()) {
            close();
            return;
        }
        // A change of retention reaches the open store in place; only going from not keeping to
        // keeping opens one.
        if (m_store)
            m_store->setRetention(settings.retention());
        else
            open(databasePath, settings.retention());
    };
    connect(&settings, &HistorySettings::keepHistoryChanged, this, apply);
    connect(&settings, &HistorySettings::keepDaysChanged, this, apply);
    connect(&settings, &HistorySettings::maxMegabytesChanged, this, apply);
    // The signals tell of later changes only, so the settings as they stand are applied once here.
    apply();
}

void HistoryRecorder::record(const Conversation& where, LineKind kind, const QString& text)
{
    if (!m_store)
        return;
    history::HistoryLine line;
    line.conversation = where;
    // The own nickname is shortened by the same function as the partners' names in the busy reply
    // and error methods below.
    line.ownNick = keptNickname(m_session.nickname());
    line.kind = kind;
    line.text = cutText(text, limits::HistoryLineLength);
    m_store->append(std::move(line));
}

void HistoryRecorder::entered(const LineOutcome& outcome, const Conversation& where)
{
    using Action = LineOutcome::Action;
    LineKind kind;
    switch (outcome.action) {
    case Action::SendPrivate:
        kind = LineKind::MessageOut;
        break;
    case Action::SendMsgCommand:
        kind = LineKind::MsgEcho;
        break;
    // Leaving here for every other action also means that kind is always set when the loop reads
    // it.
    default:
        return;
    }
    for (const QString& line : outcome.transcript)
        record(where, kind, line);
}

// The comparison takes the source uncut, since two long nicknames with the same start could look
// equal once cut. It is also case-sensitive: with the own nickname "Ann", a line from "ann" is
// kept as MessageIn.
void HistoryRecorder::boardLine(const QString& source, const QString& line)
{
    // The own line comes back with everybody's copy; only the exact own
    // nickname is the user's.
    record(Conversation::board(),
           source == m_session.nickname() ? LineKind::MessageOut : LineKind::MessageIn, line);
}

void HistoryRecorder::busyReply(const QString& source, const QString& reason)
{
    // As the box says it, in the conversation with whoever answered.
    const QString sender = keptNickname(source);
    // Joined with + rather than filled in by arg(), so a "%1" inside a nickname or reason stays as
    // it was written. Source "Bob" with reason "lunch" gives "Bob (lunch)".
    record(Conversation::with(sender), LineKind::BusyReply,
           sender + QStringLiteral(" (") + reason + QStringLiteral(")"));
}

// Filed under the partner, but the text opens with the own nickname: when Ann's copy answers Bob
// with "lunch", Bob's conversation receives "Ann (lunch)".
void HistoryRecorder::ownBusyReply(const QString& destination, const QString& text)
{
    record(Conversation::with(keptNickname(destination)), LineKind::BusyReply,
           keptNickname(m_session.nickname()) + QStringLiteral(" (") + text + QStringLiteral(")"));
}

void HistoryRecorder::error(const QString& source, const QString& content)
{
    // The text does not name the sender; only the conversation it is filed under does.
    record(Conversation::with(keptNickname(source)), LineKind::Error, content);
}

} // namespace tolvex
