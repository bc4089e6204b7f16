// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace tolvex {

class PeerDirectory;

/// The nicknames the public board lists beside its lines: the caption of every
/// item of the peer directory that is not offline, in list order, as the
/// directory stood at the last change of one of its items. Emptying the
/// directory ("Clean up list") is no change of an item: the board keeps the
/// old names until the first answer comes.
///
/// The list is made when somebody looks at it, once per change however many
/// items changed: a hidden board costs nothing while thousands of peers come
/// and go.
class BoardUserList : public QAbstractListModel {
    Q_OBJECT
public:
    BoardUserList(PeerDirectory& peers, QObject* parent = nullptr);
    ~BoardUserList() override;

    /// An item of the directory changed (its caption, its state, its
    /// selection, or it was added).
    void itemsChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const QStringList& nicks() const;

    PeerDirectory& m_peers;
    mutable QStringList m_nicks;
    /// The directory changed since the list was last made.
    mutable bool m_stale = false;
};

} // namespace tolvex
