// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <optional>

namespace tolvex {

/// The order of the peer list and the query list: the collation of the
/// user's language, ignoring letter case, as a desktop's list controls sort
/// their captions. A German user finds "Ärger" among the a's; without a
/// language (the C locale) this is the order of the characters. Names that
/// differ only in letter case still keep one order.
class NicknameCollation {
public:
    /// Collates in the user's language at the moment it is made.
    NicknameCollation();

    /// A nickname with what it takes to compare it quickly.
    struct Key {
        QString nick;
        /// None without a language: the characters themselves are compared.
        std::optional<QCollatorSortKey> sortKey;
    };
    Key key(const QString& nick) const;

    /// Whether a sorts before b.
    static bool before(const Key& a, const Key& b);

private:
    QCollator m_collator;
    bool m_byCharacters = false;
};

} // namespace tolvex
