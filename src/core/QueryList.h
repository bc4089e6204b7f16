// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <memory>

namespace tolvex {

class NicknameCollation;

/// The query list: the partner of every conversation, in the order of the
/// user's language (see NicknameCollation). Entries are kept sorted as they
/// come in; a renamed entry keeps its place. An entry is found by its exact
/// text. Nicknames are kept, and found, as keptNickname makes them; there are
/// as many entries as conversations (see limits::Conversations).
class QueryList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QueryList(QObject* parent = nullptr);
    ~QueryList() override;

    /// Adds a partner in its sorted place.
    void add(const QString& nick);

    /// Every entry that reads exactly `oldNick` reads `newNick` from now on,
    /// where it stands.
    void rename(const QString& oldNick, const QString& newNick);

    QStringList entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_entries;
    /// How many entries read each text.
    QHash<QString, int> m_counts;
    std::unique_ptr<NicknameCollation> m_collation;
};

} // namespace tolvex
