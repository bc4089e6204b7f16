// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeerState.h"

#include "messaging/WireFormat.h"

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

bool nicknamesMatch(const QString& a, const QString& b)
{
    return QString::compare(wire::asciiLower(a), wire::asciiLower(b), Qt::CaseInsensitive) == 0;
}

bool nicknameSortsBefore(const QString& a, const QString& b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.localeAwareCompare(b) < 0;
}

} // namespace tolvex
