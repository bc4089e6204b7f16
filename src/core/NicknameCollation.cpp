// SPDX-License-Identifier: GPL-3.0-or-later
#include "NicknameCollation.h"

#include <QLocale>

namespace tolvex {

NicknameCollation::NicknameCollation()
    : m_collator(QLocale()), m_byCharacters(QLocale().language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

NicknameCollation::Key NicknameCollation::key(const QString& nick) const
{
    // A collation key of the C locale keeps the letter case; comparing the
    // characters ignoring it is as quick.
    if (m_byCharacters)
        return {nick, std::nullopt};
    return {nick, m_collator.sortKey(nick)};
}

bool NicknameCollation::before(const Key& a, const Key& b)
{
    int order = a.sortKey && b.sortKey ? a.sortKey->compare(*b.sortKey)
                                       : QString::compare(a.nick, b.nick, Qt::CaseInsensitive);
    if (order == 0)
        order = a.nick.localeAwareCompare(b.nick);
    return order != 0 ? order < 0 : a.nick < b.nick;
}

} // namespace tolvex
