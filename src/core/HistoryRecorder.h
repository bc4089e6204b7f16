// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a copy's transcripts receive, kept in the user's history: the core
// hands over the lines it writes itself (a partner's messages, changes of
// nickname, the board's lines, busy replies and errors for this user), and
// whoever carries out an entered line hands over what that wrote (the own
// line, the echo of "/msg"). The copy's one HistoryStore lives here.

#include "history/HistoryLine.h"
#include "history/HistoryRetention.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tolvex {

class Conversations;
class Session;
struct LineOutcome;

namespace history {
class HistorySettings;
class HistoryStore;
} // namespace history

class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    /// Nothing is kept until open(). `session` gives the own nickname each
    /// line is kept under; the lines of `conversations` are followed.
    HistoryRecorder(const Session& session, Conversations& conversations,
                    QObject* parent = nullptr);
    /// Commits what was handed over, then closes the history.
    ~HistoryRecorder() override;

    /// Keeps the lines from now on in the database at the path (made, with
    /// a private folder, when missing). A history already open is closed
    /// first. Returns at once: the store opens on its own thread, and says
    /// so by opened() or turnedOff().
    void open(const QString& databasePath, const history::Retention& retention);
    /// Keeps nothing from now on; what was handed over is committed.
    void close();

    /// Keeps the history at the path as the user's settings say, from now
    /// on: open while they keep one, with their retention; closed while they
    /// do not. The settings must outlive the recorder's following them.
    void follow(const history::HistorySettings& settings, const QString& databasePath);

    /// The open history, or none.
    history::HistoryStore* store() const { return m_store.get(); }

    /// A line of a transcript: kept under the own nickname of this moment,
    /// cut to limits::HistoryLineLength. Nothing happens while no history is
    /// open.
    void record(const history::Conversation& where, history::LineKind kind, const QString& text);

    /// What an entered line wrote into the transcript of `where`: the own
    /// line of a conversation, or the echo of "/msg". The flood stop's lines
    /// and the note that a cut nickname cannot be reached are the program's
    /// own words, not the conversation's, and are not kept.
    void entered(const LineOutcome& outcome, const history::Conversation& where);

    /// A line of the board, as its transcript shows it, from `source`: the
    /// user's own when it is exactly the own nickname.
    void boardLine(const QString& source, const QString& line);
    /// A busy reply or an error message for this user, as its box shows it.
    void busyReply(const QString& source, const QString& reason);
    void error(const QString& source, const QString& content);
    /// A busy reply this copy sent by itself, as the partner's box shows it.
    void ownBusyReply(const QString& destination, const QString& text);

Q_SIGNALS:
    /// The store is open and keeps lines.
    void opened();
    /// The history is off for this run, and why (one line for the user).
    void turnedOff(const QString& message);
    /// Lines were not kept because the disk did not keep up; one line for
    /// the user.
    void linesDropped(const QString& message);
    /// Every line kept so far is gone (HistoryStore::clear).
    void cleared();

private:
    const Session& m_session;
    std::unique_ptr<history::HistoryStore> m_store;
};

} // namespace tolvex
