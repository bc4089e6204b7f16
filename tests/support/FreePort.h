// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

namespace tolvex::test {

/// A TCP port that nothing listens on at this moment, as text, for a server
/// that must be told its port: the web share takes no "any free port". The
/// system picks it, so tests that run side by side do not pick the same one.
inline QString freeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        return QString();
    return QString::number(probe.serverPort());
}

} // namespace tolvex::test
