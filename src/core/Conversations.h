// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TranscriptBuffer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace tolvex {

class Notifier;
class PeerDirectory;
class QueryList;

/// The private conversations of one copy, apart from their windows: one per
/// partner, started on demand and kept until the program ends, in order of
/// their start (numbered from 1); the query list of their partners; and where
/// each incoming private line goes.
///
/// A conversation is found by its partner's nickname as an addressee would be
/// (letter case ignored), the first started winning. Both the conversations
/// and the query entries are indexed, so a message from the ten-thousandth
/// partner costs what one from the first does.
///
/// A conversation keeps its lines itself until somebody shows it (see
/// takeLines); from then on its new lines are only announced (lineAdded). So a
/// conversation that nobody looks at costs a short record and its lines, and
/// anybody writing under ten thousand made-up names costs no windows.
///
/// What the network can make this keep is bounded (Limits.h): partners are
/// kept by their kept nickname (cut when too long); each conversation keeps
/// its lines as a transcript would; the lines of all conversations nobody
/// has shown stay within limits::UnseenLinesBytes together, the largest
/// giving up its oldest line first (a partner who writes a little is not
/// pushed out by one who floods); and the network starts at most
/// limits::Conversations of them.
class Conversations : public QObject {
    Q_OBJECT
public:
    /// `notifier` tells the desktop of lines nobody sees; it may be none.
    Conversations(PeerDirectory& peers, Notifier* notifier, QObject* parent = nullptr);
    ~Conversations() override;

    /// Whether conversation `number` is shown to the user at the moment; until
    /// somebody says how to tell, none is.
    void setShownTest(std::function<bool(int number)> isShown);

    /// How many conversations there are; they are numbered 1 to count().
    int count() const { return static_cast<int>(m_conversations.size()); }
    QString partner(int number) const;

    /// The first conversation whose partner matches the nickname, or 0.
    int find(const QString& nick) const;

    /// The lines a conversation kept so far, handed over to whoever shows it
    /// from now on; later lines are announced by lineAdded only.
    struct Lines {
        QStringList lines;
        /// Older lines went before anybody saw them.
        bool olderDropped = false;
    };
    Lines takeLines(int number);

    /// The bytes of the lines kept for conversations nobody has shown yet.
    qsizetype unseenBytes() const { return m_unseenBytes; }

    /// The partners of every conversation, for the query list.
    QueryList& queries() const { return *m_queries; }

    /// An incoming private line for this user: into the partner's
    /// conversation (started, with a query entry, when there is none). When
    /// it is not shown, the partner is marked unread and the desktop tells
    /// the user. A line from a new sender when the network has started as
    /// many conversations as it may is dropped (senderRefused).
    void route(const QString& source, const QString& content);

    /// The user asks for the conversation with the peer list's item at `row`:
    /// wanted shown, started when there is none (with a query entry). An
    /// existing conversation marks the item online.
    void openFromPeerList(int row);

    /// The user asks for a query entry: every conversation with that partner
    /// is wanted shown.
    void openFromQueries(const QString& nick);

    /// A partner changed nickname: the conversations that match take the new
    /// one (with a line saying so), the query entries that equal the old one
    /// exactly are renamed in place.
    void rename(const QString& oldNick, const QString& newNick);

Q_SIGNALS:
    /// A conversation began; its window need not exist yet.
    void started(int number);
    /// A line for a conversation whose lines were taken.
    void lineAdded(int number, const QString& line);
    /// The user wants to see the conversation.
    void wanted(int number);
    /// The conversation's partner has a new nickname.
    void partnerRenamed(int number, const QString& partner);
    /// A partner's line went into conversation `number`, shown or not.
    void messageArrived(int number, const QString& line);
    /// The line that tells of the partner's new nickname went into
    /// conversation `number` (the first of the partner's, when there are
    /// several), whose partner has the new one already.
    void handleChangeWritten(int number, const QString& line);
    /// Older lines of conversations nobody has shown went, to keep within
    /// their bound together.
    void unseenLinesDropped(int count);
    /// A line from a new sender was dropped: the network started as many
    /// conversations as it may.
    void senderRefused();

private:
    struct Conversation {
        int number = 0;
        QString partner;
        /// The lines, until somebody takes them.
        TranscriptBuffer lines;
        bool linesTaken = false;
        /// When its latest line came, counted in lines routed.
        std::uint64_t lastLine = 0;
    };

    Conversation* conversationFor(const QString& nick) const;
    void renameKept(const QString& oldNick, const QString& newNick);
    Conversation& start(const QString& nick);
    void append(Conversation& conversation, const QString& line);
    bool shown(const Conversation& conversation) const;
    void notifyUnseen(const QString& source, const QString& content);
    /// Drops the oldest unseen lines, largest conversation first, until they
    /// fit their bound; never the line just added to `newest`.
    void keepUnseenWithinBound(const Conversation& newest);
    void forgetUnseen(const Conversation& conversation);
    void rememberUnseen(const Conversation& conversation);

    PeerDirectory& m_peers;
    Notifier* m_notifier;
    std::unique_ptr<QueryList> m_queries;
    std::vector<std::unique_ptr<Conversation>> m_conversations;
    /// Conversations by their partner's addressee key, in order of start.
    QHash<QString, QList<Conversation*>> m_byPartner;
    std::function<bool(int)> m_isShown;
    /// Conversations with unseen lines by their bytes, then the longest quiet
    /// first (latest line, negated), then number: the last gives up a line first.
    std::set<std::tuple<qsizetype, std::int64_t, int>> m_unseen;
    qsizetype m_unseenBytes = 0;
    std::uint64_t m_linesRouted = 0;
};

} // namespace tolvex
