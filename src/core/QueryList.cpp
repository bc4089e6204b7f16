// SPDX-License-Identifier: GPL-3.0-or-later
#include "QueryList.h"

#include "NicknameCollation.h"
#include "TextBounds.h"

namespace tolvex {

// Holds the conversation partners' nicknames as a flat list model. Both add and rename first bring
// a nickname to its kept form, then change the entries together with the count per text, and tell
// the views through the model's signals. Thanks to the counts, renaming an unknown nickname ends
// without a walk through the rows.
QueryList::QueryList(QObject* parent)
    : QAbstractListModel(parent), m_collation(std::make_unique<NicknameCollation>())
{
}

QueryList::~QueryList() = default;

void QueryList::add(const QString& partner)
{
    // The place is found by halving, comparing with the entries' own texts.
    const QString nick = keptNickname(partner);
    const NicknameCollation::Key key = m_collation->key(nick);
    int low = 0;
    int high = static_cast<int>(m_entries.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        // A key that is not before the middle one goes behind it. For the last of three, middle 1
        // gives low 2, middle 2 gives low 3, and the row is appended.
        if (NicknameCollation::before(key, m_collation->key(m_entries.at(middle))))
            high = middle;
        else
            low = middle + 1;
    }
    beginInsertRows(QModelIndex(), low, low);
    m_entries.insert(low, nick);
    ++m_counts[nick];
    endInsertRows();
}

void QueryList::rename(const QString& oldPartner, const QString& newPartner)
{
    const QString oldNick = keptNickname(oldPartner);
    const QString newNick = keptNickname(newPartner);
    if (oldNick == newNick)
        return;
    const int count = m_counts.take(oldNick);
    if (count == 0)
        return;
    // Added, not assigned, as other entries may already read the new nickname: two renamed onto
    // one make three.
    m_counts[newNick] += count;
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row) != oldNick)
            continue;
        m_entries[row] = newNick;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

int QueryList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant QueryList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_entries.at(index.row());
}

} // namespace tolvex
