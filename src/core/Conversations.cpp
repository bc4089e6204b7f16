// SPDX-License-Identifier: GPL-3.0-or-later
#include "Conversations.h"

#include "Limits.h"
#include "NotificationText.h"
#include "PeerDirectory.h"
#include "QueryList.h"
#include "TextBounds.h"
#include "TranscriptLines.h"
#include "common/Nicknames.h"
#include "platform/Notifier.h"

#include <algorithm>

namespace tolvex {

// Routes private lines into numbered conversations and bounds what waits unseen. An incoming line
// passes through route(), which finds or starts the conversation, to append(), which keeps it or,
// once takeLines() has run, announces it. m_conversations owns the records, m_byPartner points at
// them, and m_unseen orders those that hold lines, with m_unseenBytes as their sum. An entry of
// m_unseen is computed from its record, so kept lines change only after forgetUnseen(), and
// rememberUnseen() follows if the conversation goes on keeping them.
Conversations::Conversations(PeerDirectory& peers, Notifier* notifier, QObject* parent)
    : QObject(parent), m_peers(peers), m_notifier(notifier),
      m_queries(std::make_unique<QueryList>())
{
}

Conversations::~Conversations() = default;

void Conversations::setShownTest(std::function<bool(int)> isShown)
{
    m_isShown = std::move(isShown);
}

QString Conversations::partner(int number) const
{
    // Numbers start at 1, the vector at 0. The 0 that find() gives for no match would wrap to a
    // huge index, and at() would throw.
    return m_conversations.at(static_cast<std::size_t>(number - 1))->partner;
}

int Conversations::find(const QString& nick) const
{
    const Conversation* conversation = conversationFor(nick);
    return conversation ? conversation->number : 0;
}

Conversations::Lines Conversations::takeLines(int number)
{
    Conversation& conversation = *m_conversations.at(static_cast<std::size_t>(number - 1));
    if (conversation.linesTaken)
        return {};
    // Must come before take(): the entry to erase is computed from the bytes still held.
    forgetUnseen(conversation);
    conversation.linesTaken = true;
    const bool olderDropped = conversation.lines.droppedAny();
    return {conversation.lines.take(), olderDropped};
}

Conversations::Conversation* Conversations::conversationFor(const QString& nick) const
{
    const auto found = m_byPartner.constFind(addresseeKey(keptNickname(nick)));
    // A list in the hash is never empty: start() creates it with one element and renameKept()
    // moves whole lists.
    return found == m_byPartner.cend() ? nullptr : found->first();
}

void Conversations::route(const QString& source, const QString& content)
{
    // A nickname too long to keep is kept cut, in the line as in the lists.
    const QString partner = keptNickname(source);
    const QString line = transcript::message(partner, content);
    if (Conversation* conversation = conversationFor(partner)) {
        append(*conversation, line);
        Q_EMIT messageArrived(conversation->number, line);
        if (shown(*conversation))
            return;
        m_peers.markUnread(partner);
        notifyUnseen(partner, content);
        return;
    }
    // Anybody can write under any number of made-up names; the user still
    // starts conversations of their own (openFromPeerList).
    if (count() >= limits::Conversations) {
        // Nothing of the line is kept: no conversation, query entry or unread mark. The count
        // includes conversations the user opened.
        Q_EMIT senderRefused();
        return;
    }
    // A new partner: the conversation waits unseen; the unread mark and the
    // query list tell the user it is there.
    Conversation& started = start(partner);
    // start() has already announced the number. If a slot took the lines at once, this one goes
    // out through lineAdded; otherwise it is kept.
    append(started, line);
    Q_EMIT messageArrived(started.number, line);
    m_queries->add(partner);
    m_peers.markUnread(partner);
    notifyUnseen(partner, content);
}

void Conversations::openFromPeerList(int row)
{
    const QString nick = m_peers.nickAt(row);
    if (Conversation* conversation = conversationFor(nick)) {
        m_peers.setState(row, StateOnline);
        Q_EMIT wanted(conversation->number);
        return;
    }
    const int number = start(nick).number;
    Q_EMIT wanted(number);
    m_queries->add(nick);
}

void Conversations::openFromQueries(const QString& nick)
{
    const auto found = m_byPartner.constFind(addresseeKey(keptNickname(nick)));
    if (found == m_byPartner.cend())
        return;
    // A copy, since a slot run by wanted() may start or rename a conversation and so change the
    // hash under the iterator.
    const QList<Conversation*> conversations = *found;
    for (const Conversation* conversation : conversations)
        Q_EMIT wanted(conversation->number);
}

void Conversations::rename(const QString& oldNick, const QString& newNick)
{
    // Cut as route() cuts them; otherwise a long nickname would give another key than the one its
    // conversation is filed under.
    renameKept(keptNickname(oldNick), keptNickname(newNick));
}

void Conversations::renameKept(const QString& oldNick, const QString& newNick)
{
    const QString oldKey = addresseeKey(oldNick);
    const QString newKey = addresseeKey(newNick);
    if (const auto found = m_byPartner.constFind(oldKey); found != m_byPartner.cend()) {
        // A copy, because the hash entry is removed below while its conversations are still
        // needed.
        const QList<Conversation*> renamed = *found;
        const QString line = transcript::handleChanged(oldNick, newNick);
        for (Conversation* conversation : renamed) {
            append(*conversation, line);
            conversation->partner = newNick;
            Q_EMIT partnerRenamed(conversation->number, newNick);
        }
        // Conversations with one partner are one in the history.
        Q_EMIT handleChangeWritten(renamed.first()->number, line);
        // A change of letter case alone, "bob" to "Bob", keeps the key, and the list stays where
        // it is.
        if (newKey != oldKey) {
            // The renamed conversations join the new partner's in order of
            // their start.
            m_byPartner.remove(oldKey);
            QList<Conversation*>& partners = m_byPartner[newKey];
            partners += renamed;
            // conversationFor() takes the first element, so the order decides where lines go: when
            // 2 joins 5, the list 5, 2 becomes 2, 5, and new lines go to 2.
            std::sort(
                partners.begin(), partners.end(),
                [](const Conversation* a, const Conversation* b) { return a->number < b->number; });
        }
    }
    // Done even when no conversation matched.
    m_queries->rename(oldNick, newNick);
}

Conversations::Conversation& Conversations::start(const QString& nick)
{
    auto conversation = std::make_unique<Conversation>();
    // Conversations are never removed, so number - 1 stays the index for good.
    conversation->number = count() + 1;
    conversation->partner = nick;
    // The raw pointer stays valid when the vector grows: only the unique_ptr moves, not the
    // record.
    m_byPartner[addresseeKey(nick)].append(conversation.get());
    m_conversations.push_back(std::move(conversation));
    Conversation& started = *m_conversations.back();
    // The local variable hides the signal of the same name, hence this->.
    Q_EMIT this->started(started.number);
    return started;
}

void Conversations::append(Conversation& conversation, const QString& line)
{
    if (conversation.linesTaken) {
        Q_EMIT lineAdded(conversation.number, line);
        return;
    }
    // Kept as a transcript would keep them, and within the bound of every
    // conversation nobody has shown.
    forgetUnseen(conversation);
    conversation.lines.append(line);
    conversation.lastLine = ++m_linesRouted;
    rememberUnseen(conversation);
    keepUnseenWithinBound(conversation);
}

void Conversations::forgetUnseen(const Conversation& conversation)
{
    const qsizetype bytes = conversation.lines.linesBytes();
    if (bytes == 0)
        return;
    // Bytes and lastLine must still be what rememberUnseen() saw; otherwise the old entry would
    // stay behind and the sum would drift.
    m_unseen.erase({bytes, -static_cast<std::int64_t>(conversation.lastLine), conversation.number});
    m_unseenBytes -= bytes;
}

void Conversations::rememberUnseen(const Conversation& conversation)
{
    const qsizetype bytes = conversation.lines.linesBytes();
    if (bytes == 0)
        return;
    m_unseen.insert(
        {bytes, -static_cast<std::int64_t>(conversation.lastLine), conversation.number});
    m_unseenBytes += bytes;
}

void Conversations::keepUnseenWithinBound(const Conversation& newest)
{
    int dropped = 0;
    while (m_unseenBytes > limits::UnseenLinesBytes && !m_unseen.empty()) {
        auto largest = std::prev(m_unseen.end());
        Conversation* conversation = m_conversations[std::get<2>(*largest) - 1].get();
        // The newest conversation is passed over when the line just added is its only one; the
        // next largest gives up a line instead.
        if (conversation == &newest && conversation->lines.count() <= 1) {
            // One transcript's worth always fits, so there is another.
            if (largest == m_unseen.begin())
                break;
            conversation = m_conversations[std::get<2>(*std::prev(largest)) - 1].get();
        }
        forgetUnseen(*conversation);
        conversation->lines.dropOldest();
        rememberUnseen(*conversation);
        ++dropped;
    }
    // One signal for the whole pass, with the total over all conversations.
    if (dropped > 0)
        Q_EMIT unseenLinesDropped(dropped);
}

bool Conversations::shown(const Conversation& conversation) const
{
    // Calling an empty std::function would throw, so an unset test counts as not shown.
    return m_isShown && m_isShown(conversation.number);
}

void Conversations::notifyUnseen(const QString& source, const QString& content)
{
    // A conversation nobody sees says nothing by itself; the desktop tells the
    // user, where it has a notification service.
    if (!m_notifier)
        return;
    const NotificationText text = privateMessageNotification(source, content);
    m_notifier->notify(text.summary, text.body);
}

} // namespace tolvex
