// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EventLoop.h"
#include "LoopbackHub.h"

#include "messaging/WireFormat.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace tolvex::test {

/// The clear texts that datagrams carry, in order.
inline QStringList clearTexts(const QList<QByteArray>& datagrams)
{
    QStringList texts;
    for (const QByteArray& datagram : datagrams)
        texts << wire::fromDatagram(datagram);
    return texts;
}

/// Delivers each clear text as a datagram from a peer outside the process and
/// collects the datagrams sent in answer, in order.
inline QList<QByteArray> answersTo(LoopbackHub& hub, const QStringList& clearTextsTold)
{
    QList<QByteArray> sent;
    for (const QString& text : clearTextsTold) {
        hub.clearTraffic();
        hub.inject(wire::toDatagram(text));
        settle(hub);
        sent += hub.traffic().mid(1);
    }
    return sent;
}

} // namespace tolvex::test
