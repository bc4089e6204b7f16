// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardUserList.h"

#include "PeerDirectory.h"

namespace tolvex {

BoardUserList::BoardUserList(PeerDirectory& peers, QObject* parent)
    : QAbstractListModel(parent), m_peers(peers)
{
    // Made before the directory empties, from the items as they were.
    connect(&peers, &QAbstractItemModel::modelAboutToBeReset, this, [this] { nicks(); });
}

BoardUserList::~BoardUserList() = default;

void BoardUserList::itemsChanged()
{
    // Whoever shows the list hears of the change once, and asks for the list
    // when it needs it.
    if (m_stale)
        return;
    beginResetModel();
    m_stale = true;
    endResetModel();
}

const QStringList& BoardUserList::nicks() const
{
    if (m_stale) {
        m_nicks = m_peers.present();
        m_stale = false;
    }
    return m_nicks;
}

int BoardUserList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(nicks().size());
}

QVariant BoardUserList::data(const QModelIndex& index, int role) const
{
    const QStringList& list = nicks();
    if (!index.isValid() || index.row() >= list.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return list.at(index.row());
}

} // namespace tolvex
