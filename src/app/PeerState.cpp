// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeerState.h"


#include <QCollator>
#include <QListWidgetItem>

namespace tolvex {

static_assert(PeerStateRole == Qt::UserRole + 1);

PeerState peerState(const QListWidgetItem* item)
{
    return static_cast<PeerState>(item->data(PeerStateRole).toInt());
}

void setPeerState(QListWidgetItem* item, PeerState state)
{
    item->setData(PeerStateRole, static_cast<int>(state));
}

bool nicknameSortsBefore(const QString& a, const QString& b)
{
    // The user's own language decides, as it does for a desktop's list
    // controls: a German user finds "Ärger" among the a's. Without a language
    // (the C locale) this is the order of the characters.
    thread_local QCollator collator;
    if (collator.locale() != QLocale())
        collator = QCollator(QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int order = collator.compare(a, b);
    // Names that differ only in letter case still keep one order.
    if (order == 0)
        order = a.localeAwareCompare(b);
    return order != 0 ? order < 0 : a < b;
}

} // namespace tolvex
