// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeerDirectory.h"

#include "Limits.h"
#include "TextBounds.h"
#include "common/Nicknames.h"

#include <algorithm>
#include <optional>

namespace tolvex {

// Keeps a flat, sorted list of nicknames with their states and offers it to Qt views. The row
// vector owns the items; one hash leads from a case-lowered caption to raw item pointers, which
// stay good while rows shift because each item has its own heap allocation, and another counts
// items per addressee key. Presence operations cut the incoming name, find items through the first
// hash, turn them into rows and change them under the model's signals. Caption, keys, row order
// and both hashes have to change together, whereas the state plays no part in the order.
struct PeerDirectory::Peer {
    PeerState state = StateOffline;
    // Kept with the caption, so that keeping the order and finding an item
    // costs no collation and no lowering of letters.
    std::optional<NicknameCollation::Key> key;
    QString asciiKey;
    QString addresseeKey;
    /// Where the item stood when last looked for: still right unless items
    /// came, went or moved before it since. Saves the search through the
    /// list (a collation per step, each far apart in memory) for the changes
    /// of state that most datagrams bring.
    mutable int rowHint = -1;

    const QString& nick() const { return key->nick; }
};

PeerDirectory::PeerDirectory(QObject* parent) : QAbstractListModel(parent) {}

// Defined here, where Peer is complete: the header only declares it, and destroying the unique_ptr
// elements needs the full type.
PeerDirectory::~PeerDirectory() = default;

// Fills the caption and the keys derived from it but leaves the indexes alone. A listed item
// therefore has to leave the indexes before its keys change and be added again afterwards, as
// rename does.
void PeerDirectory::setNick(Peer& peer, const QString& nick) const
{
    peer.key = m_collation.key(nick);
    peer.asciiKey = asciiCaseKey(nick);
    peer.addresseeKey = addresseeKey(nick);
}

bool PeerDirectory::sortsBefore(const Peer& a, const Peer& b)
{
    return NicknameCollation::before(*a.key, *b.key);
}

// Needs a listed peer whose key still fits its place in the order. The hint is confirmed by
// pointer, so a stale one costs only the binary search: with hint 7 and one item inserted ahead,
// the peer is found at row 8 through hint + 1. Hints outside the list, such as the initial -1, are
// turned down by the bounds test.
int PeerDirectory::rowOf(const Peer* peer) const
{
    const auto at = [this](int row) -> const Peer* {
        return row >= 0 && row < count() ? m_rows[std::size_t(row)].get() : nullptr;
    };
    // One item more or fewer before it moves it by one.
    for (const int row : {peer->rowHint, peer->rowHint + 1, peer->rowHint - 1}) {
        if (at(row) == peer) {
            peer->rowHint = row;
            return row;
        }
    }
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), peer,
                               [](const std::unique_ptr<Peer>& row, const Peer* wanted) {
                                   return sortsBefore(*row, *wanted);
                               });
    // Items with the same caption stand together; find this one among them.
    while (it != m_rows.end() && it->get() != peer)
        ++it;
    Q_ASSERT(it != m_rows.end());
    peer->rowHint = static_cast<int>(it - m_rows.begin());
    return peer->rowHint;
}

std::vector<int> PeerDirectory::rowsMatchingAsciiCase(const QString& nick) const
{
    std::vector<int> rows;
    const auto bucket = m_byAsciiKey.constFind(asciiCaseKey(nick));
    if (bucket == m_byAsciiKey.cend())
        return rows;
    for (const Peer* peer : *bucket)
        rows.push_back(rowOf(peer));
    // A bucket holds its items in the order they were indexed, not in list order. join takes the
    // front row and quit stops partway, so both depend on this sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> PeerDirectory::rowsEqualTo(const QString& nick) const
{
    std::vector<int> rows = rowsMatchingAsciiCase(nick);
    std::erase_if(rows, [&](int row) { return !nicknamesEqual(m_rows[row]->nick(), nick); });
    return rows;
}

void PeerDirectory::addToIndexes(Peer* peer)
{
    m_byAsciiKey[peer->asciiKey].push_back(peer);
    ++m_addresseeCount[peer->addresseeKey];
}

void PeerDirectory::removeFromIndexes(Peer* peer)
{
    // The keys must still be the ones the peer was indexed under, since both lookups count on
    // finding an entry.
    auto bucket = m_byAsciiKey.find(peer->asciiKey);
    std::erase(*bucket, peer);
    if (bucket->empty())
        m_byAsciiKey.erase(bucket);
    auto count = m_addresseeCount.find(peer->addresseeKey);
    // An entry that reaches zero has to go, because containsAddressee asks only whether the key
    // exists.
    if (--*count == 0)
        m_addresseeCount.erase(count);
}

// Setting the state an item already has emits no signal and counts as no change. A new state never
// moves an item, so callers can go through a list of rows collected beforehand.
void PeerDirectory::changeState(int row, PeerState state, Changes& changes)
{
    Peer& peer = *m_rows[row];
    if (peer.state == state)
        return;
    peer.state = state;
    ++changes.changed;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {PeerStateRole});
}

PeerDirectory::Changes PeerDirectory::join(const QString& status, const QString& source)
{
    Changes changes;
    const PeerState state = status == u"1" ? StateAway : StateOnline;
    const QString nick = keptNickname(source);
    if (const std::vector<int> rows = rowsMatchingAsciiCase(nick); !rows.empty()) {
        if (m_rows[rows.front()]->state != StateUnread)
            changeState(rows.front(), state, changes);
        return changes;
    }
    // Tested only after the lookup, so a full list still updates the nicknames it already holds.
    if (count() >= limits::Peers) {
        ++changes.refused;
        return changes;
    }

    auto peer = std::make_unique<Peer>();
    setNick(*peer, nick);
    peer->state = state;
    const auto place =
        std::upper_bound(m_rows.begin(), m_rows.end(), peer,
                         [](const std::unique_ptr<Peer>& added, const std::unique_ptr<Peer>& row) {
                             return sortsBefore(*added, *row);
                         });
    const int row = static_cast<int>(place - m_rows.begin());
    beginInsertRows(QModelIndex(), row, row);
    // The pointer is taken before the move empties `peer`. The indexes are filled before
    // endInsertRows, so a slot reacting to the new row can already look it up.
    Peer* added = peer.get();
    m_rows.insert(place, std::move(peer));
    addToIndexes(added);
    endInsertRows();
    ++changes.added;
    return changes;
}

PeerDirectory::Changes PeerDirectory::quit(const QString& source)
{
    Changes changes;
    for (const int row : rowsEqualTo(keptNickname(source))) {
        // With equal captions in the states online, unread, online, only the first goes offline;
        // the third is not reached.
        if (m_rows[row]->state == StateUnread)
            break;
        changeState(row, StateOffline, changes);
    }
    return changes;
}

PeerDirectory::Changes PeerDirectory::setAway(const QString& source)
{
    Changes changes;
    for (const int row : rowsMatchingAsciiCase(keptNickname(source)))
        changeState(row, StateAway, changes);
    return changes;
}

PeerDirectory::Changes PeerDirectory::markUnread(const QString& nick)
{
    Changes changes;
    for (const int row : rowsMatchingAsciiCase(keptNickname(nick)))
        changeState(row, StateUnread, changes);
    return changes;
}

PeerDirectory::Changes PeerDirectory::rename(const QString& oldNick, const QString& newNick)
{
    Changes changes;
    // Taken by item, not by row: each rename may move the item.
    std::vector<Peer*> renamed;
    for (const int row : rowsEqualTo(keptNickname(oldNick)))
        renamed.push_back(m_rows[row].get());
    const QString nick = keptNickname(newNick);
    for (Peer* peer : renamed) {
        const int from = rowOf(peer);
        // Has to happen while the peer still carries its old keys, by which its index entries are
        // found.
        removeFromIndexes(peer);
        Peer moved;
        setNick(moved, nick);
        // Where the item goes among the others.
        const auto before = [](const Peer& item, const std::unique_ptr<Peer>& row) {
            return sortsBefore(item, *row);
        };
        // The item itself is left out of both searches, as it still has its old key. With rows A,
        // C, E and A renamed to D, `from` is 0 and the part before it is empty; the second search
        // stops at E, row 2, and one less for the vacated place gives `to` = 1.
        const auto head = m_rows.begin() + from;
        auto place = std::upper_bound(m_rows.begin(), head, moved, before);
        if (place == head)
            place = std::upper_bound(head + 1, m_rows.end(), moved, before) - 1;
        const int to = static_cast<int>(place - m_rows.begin()); // after the move

        // Qt refuses a move that leaves a row where it is, and it counts the destination before
        // the row is taken out: going from 0 to 1 is announced as destination 2.
        const bool moves = to != from;
        if (moves)
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        peer->key = std::move(moved.key);
        peer->asciiKey = moved.asciiKey;
        peer->addresseeKey = moved.addresseeKey;
        // Only the items between the two places shift, by one each.
        if (to < from)
            std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
        else if (to > from)
            std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to + 1);
        addToIndexes(peer);
        if (moves)
            endMoveRows();
        const QModelIndex at = index(to);
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
        ++changes.changed;
    }
    return changes;
}

// A row outside the list is ignored. Unlike join and quit, this replaces the unread state too.
void PeerDirectory::setState(int row, PeerState state)
{
    Changes ignored;
    if (row >= 0 && row < count())
        changeState(row, state, ignored);
}

// The hashes hold raw pointers into the rows, so they are emptied within the same reset, before
// views read the model again.
void PeerDirectory::clear()
{
    beginResetModel();
    m_rows.clear();
    m_byAsciiKey.clear();
    m_addresseeCount.clear();
    endResetModel();
}

// A row outside the list throws std::out_of_range; a negative one becomes a huge index and ends
// the same way.
QString PeerDirectory::nickAt(int row) const
{
    return m_rows.at(static_cast<std::size_t>(row))->nick();
}

PeerState PeerDirectory::stateAt(int row) const
{
    return m_rows.at(static_cast<std::size_t>(row))->state;
}

bool PeerDirectory::containsAddressee(const QString& nick) const
{
    return m_addresseeCount.contains(addresseeKey(keptNickname(nick)));
}

QStringList PeerDirectory::present() const
{
    QStringList nicks;
    for (const auto& peer : m_rows) {
        if (peer->state != StateOffline)
            nicks << peer->nick();
    }
    return nicks;
}

QStringList PeerDirectory::describe() const
{
    QStringList items;
    items.reserve(count());
    for (const auto& peer : m_rows)
        items << peer->nick() + u'=' + QString::number(peer->state);
    return items;
}

int PeerDirectory::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; an item reports none, which keeps the list flat.
    return parent.isValid() ? 0 : count();
}

QVariant PeerDirectory::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Peer& peer = *m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return peer.nick();
    case PeerStateRole:
        return static_cast<int>(peer.state);
    default:
        return {};
    }
}

} // namespace tolvex
