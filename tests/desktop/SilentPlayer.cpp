// SPDX-License-Identifier: GPL-3.0-or-later
// A media player that takes its name on the bus and then never answers: every
// call to it waits for ever. Usage: silent_player BUS-ADDRESS
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("silent"));
    // An object at the player's path, so that calls are handed to this thread,
    // which never takes them.
    QObject player;
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player,
                            QDBusConnection::ExportAllContents) ||
        !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.silent")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
