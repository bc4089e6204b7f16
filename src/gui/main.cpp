// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "FrmMain.h"
#include "TolvexApp.h"
#include "WindowSystemStart.h"

#include "core/Core.h"
#include "core/DropNotices.h"
#include "core/HistoryRecorder.h"
#include "core/Limits.h"
#include "history/HistoryPaths.h"
#include "messaging/OtherNetworks.h"
#include "messaging/UdpTransport.h"
#include "platform/SignalPipe.h"
#include "platform/SystemClock.h"
#include "platform/SystemHostInfo.h"
#include "platform/desktop/ApplicationBeeper.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "platform/desktop/MprisMediaPlayer.h"
#include "platform/desktop/QtDialogs.h"
#include "platform/desktop/QtTopLevelWindows.h"
#include "platform/desktop/QtTrayShell.h"
#include "platform/desktop/WindowSystemVersion.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>

#ifndef TOLVEX_SETTINGS_FILE
#error "TOLVEX_SETTINGS_FILE must name the settings file"
#endif

int main(int argc, char** argv)
{
    if (const auto answered =
            tolvex::answerInformationOptions(argc, argv, QStringLiteral(TOLVEX_SETTINGS_FILE)))
        return *answered;
    // The command line and the window system, before Qt would abort without them.
    tolvex::WindowSystemStart windowSystem(argc, argv);
    if (const auto failed = windowSystem.failure())
        return *failed;
    QApplication application(windowSystem.argc(), windowSystem.argv());
    if (const auto refused = tolvex::refuseOtherArguments(windowSystem.argc(), windowSystem.argv()))
        return *refused;
    tolvex::WindowSystemStart::tellLimits();
    QApplication::setApplicationName(QStringLiteral("Tolvex"));
    QApplication::setDesktopFileName(QStringLiteral("net.tolvex.Tolvex"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/tolvex.png")));
    // The program lives on in the notification area; only its main window
    // ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    tolvex::SystemHostInfo host;
    tolvex::QtDialogs dialogs;
    tolvex::SystemClock clock;
    namespace limits = tolvex::limits;
    tolvex::DesktopNotifier notifier(
        {limits::NotificationsWaiting, limits::NotificationSenders,
         std::max(limits::NicknameLength + 1, limits::NotificationBodyLength)});
    tolvex::WindowSystemVersion systemVersion;

    tolvex::Platform platform;
    platform.createTransport = [] { return std::make_unique<tolvex::UdpTransport>(); };
    platform.host = &host;
    platform.dialogs = &dialogs;
    platform.clock = &clock;
    platform.notifier = &notifier;
    platform.systemVersion = &systemVersion;
    platform.settingsFile = QStringLiteral(TOLVEX_SETTINGS_FILE);
    platform.programFile = QApplication::applicationFilePath();
    platform.historyFile = tolvex::history::defaultDatabasePath();
    platform.historySettingsFile = tolvex::history::defaultSettingsPath();

    // The desktop around the program.
    tolvex::QtTopLevelWindows windows;
    tolvex::MprisMediaPlayer mediaPlayer;
    tolvex::ApplicationBeeper beeper;
    tolvex::DesktopUrlOpener urlOpener;
    platform.createTrayShell = [] { return std::make_unique<tolvex::QtTrayShell>(); };
    platform.windows = &windows;
    platform.mediaPlayer = &mediaPlayer;
    platform.beeper = &beeper;
    platform.urlOpener = &urlOpener;

    try {
        tolvex::TolvexApp tolvexApp(platform);
        QObject::connect(&tolvexApp, &tolvex::TolvexApp::finished, &application,
                         &QApplication::quit, Qt::QueuedConnection);
        // What the copy had to leave out of what the network sent goes where
        // a desktop program's messages go: its standard error, the session's
        // log. Transcripts say it in place as well.
        const auto sayOnStderr = [](const QString& line) {
            const QByteArray text = "tolvex: " + line.toUtf8() + '\n';
            std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
            std::fflush(stderr);
        };
        QObject::connect(&tolvexApp.core().dropNotices(), &tolvex::DropNotices::noticed,
                         &application, sayOnStderr);
        // So does what becomes of the other networks listed: the entries left
        // out at the start, then each change (the options dialog shows them
        // beside the list as well).
        tolvex::OtherNetworks& otherNetworks = tolvexApp.core().otherNetworks();
        for (const tolvex::NetworkVerdict& verdict : otherNetworks.verdicts()) {
            if (verdict.state == tolvex::NetworkVerdict::State::Refused ||
                verdict.state == tolvex::NetworkVerdict::State::Unresolved)
                sayOnStderr(verdict.report());
        }
        QObject::connect(&otherNetworks, &tolvex::OtherNetworks::reported, &application,
                         sayOnStderr);
        // A history that cannot be kept says so once, the same way.
        QObject::connect(&tolvexApp.core().history(), &tolvex::HistoryRecorder::turnedOff,
                         &application, sayOnStderr);
        QObject::connect(&tolvexApp.core().history(), &tolvex::HistoryRecorder::linesDropped,
                         &application, sayOnStderr);
        // Logging out or being stopped closes the program as "Exit" does, so
        // that the others see the user leave.
        tolvex::SignalPipe stopSignals({SIGINT, SIGTERM, SIGHUP});
        QObject::connect(&stopSignals, &tolvex::SignalPipe::received, &tolvexApp.FrmMain(),
                         [&tolvexApp] { tolvexApp.FrmMain().Exit1Click(); });
        tolvexApp.start();
        return QApplication::exec();
    } catch (const std::exception& error) {
        // Without its sockets the program has nothing to do.
        dialogs.errorBox(QString::fromUtf8(error.what()));
        return 1;
    }
}
