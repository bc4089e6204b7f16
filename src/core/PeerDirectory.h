// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NicknameCollation.h"
#include "PeerState.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvex {

/// Every nickname heard on the network with its state, kept in the order the
/// peer list shows it. Built from presence messages alone: a peer is its
/// nickname, and an item is never removed on its own (a peer that leaves is
/// offline until the list is cleaned up).
///
/// The directory is the peer list's model: views follow its rows through the
/// model's signals. Each operation also returns what it changed.
///
/// Lookups go through indexes, so an operation costs about the same with ten
/// peers as with ten thousand.
///
/// What the network can make it keep is bounded (Limits.h): every nickname
/// is kept, compared, sorted and shown as its kept form (cut when longer than
/// limits::NicknameLength), and at most limits::Peers items are listed.
class PeerDirectory : public QAbstractListModel {
    Q_OBJECT
public:
    /// Sorted by the collation of the user's language at the moment the
    /// directory is made.
    explicit PeerDirectory(QObject* parent = nullptr);
    ~PeerDirectory() override;

    struct Changes {
        int added = 0;   ///< items inserted
        int changed = 0; ///< items whose state or caption changed
        int refused = 0; ///< new nicknames not listed: the list is full
        friend bool operator==(const Changes&, const Changes&) = default;
    };

    /// A join: the first item whose caption matches ignoring the case of A to
    /// Z takes the state (away for status "1", online for any other), unless
    /// it waits unread; with no such item, one is added as heard, unless the
    /// list is full.
    Changes join(const QString& status, const QString& source);

    /// A quit: the items whose caption equals the nickname exactly go offline,
    /// in list order, until one that waits unread ends the walk.
    Changes quit(const QString& source);

    /// An away announcement: every item whose caption matches ignoring the
    /// case of A to Z becomes away, unread or not.
    Changes setAway(const QString& source);

    /// A nickname change: every item whose caption equals the old nickname
    /// exactly takes the new one (and its place in the order).
    Changes rename(const QString& oldNick, const QString& newNick);

    /// A private message waits unread: every item whose caption matches
    /// ignoring the case of A to Z.
    Changes markUnread(const QString& nick);

    /// Sets the state of one item.
    void setState(int row, PeerState state);

    /// Empties the list ("Clean up list").
    void clear();

    int count() const { return static_cast<int>(m_rows.size()); }
    QString nickAt(int row) const;
    PeerState stateAt(int row) const;

    /// Whether any item's caption matches the nickname as an addressee would
    /// (letter case ignored, accented letters included).
    bool containsAddressee(const QString& nick) const;

    /// The captions of every item that is not offline, in list order.
    QStringList present() const;

    /// The list as "caption=state", in list order; for tests and diagnostics.
    QStringList describe() const;

    // The model.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Peer;

    static bool sortsBefore(const Peer& a, const Peer& b);
    int rowOf(const Peer* peer) const;
    /// The items whose caption matches under the ASCII case comparison, in
    /// list order.
    std::vector<int> rowsMatchingAsciiCase(const QString& nick) const;
    std::vector<int> rowsEqualTo(const QString& nick) const;
    void setNick(Peer& peer, const QString& nick) const;
    void addToIndexes(Peer* peer);
    void removeFromIndexes(Peer* peer);
    void changeState(int row, PeerState state, Changes& changes);

    NicknameCollation m_collation;
    /// The items in list order.
    std::vector<std::unique_ptr<Peer>> m_rows;
    QHash<QString, std::vector<Peer*>> m_byAsciiKey;
    QHash<QString, int> m_addresseeCount;
};

} // namespace tolvex
