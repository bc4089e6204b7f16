// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeHostInfo.h"
#include "FakeMediaPlayer.h"
#include "FakeSystemVersion.h"
#include "FakeTrayShell.h"
#include "RecordingDesktop.h"
#include "RecordingNotifier.h"
#include "RecordingWindows.h"
#include "ScriptedDialogs.h"
#include "VirtualClock.h"

#include "core/Core.h"
#include "gui/TolvexApp.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QAbstractItemView;
class QLineEdit;

namespace tolvex {
class LoopbackHub;
class TFrmMain;
class TFrmOptions;
} // namespace tolvex

namespace tolvex::test {

/// One user at one computer on the in-process subnet: a whole running copy
/// of the program with scripted dialogs, its own settings file and a fake host.
class TestUser {
public:
    /// What a test may change in a copy before it starts.
    struct Setup {
        /// Swaps in other parts of the platform (a real media player, say).
        std::function<void(Platform&)> platform;
        /// Runs once the forms exist, before the main window is shown.
        std::function<void(TolvexApp&)> beforeStart;
    };

    /// A copy that keeps its history in `database`, with its history
    /// settings in `settings`.
    static Setup keepingHistory(const QString& database, const QString& settings);

    /// Starts the copy; `host` names the machine (two users on one host share
    /// the listening port); `version` is the system it believes it runs on.
    /// Does not run the event loop.
    TestUser(LoopbackHub& hub, const QString& computerName, const QString& host = {},
             const QString& settingsText = {}, FakeSystemVersion version = {},
             const Setup& setup = {});
    ~TestUser();

    TolvexApp& app() { return *m_app; }
    TFrmMain& main();

    /// A control or component of any of the copy's forms, by its objectName.
    template <typename T> T* find(const QString& name) const;

    /// The peer list as "caption=state", in list order (state 0..3).
    QStringList peers() const;
    /// The entries a list shows, in order.
    static QStringList entries(const QAbstractItemView* list);

    /// Types a line into an edit and presses Enter, as a user does.
    static void typeLine(QLineEdit* edit, const QString& line);

    ScriptedDialogs dialogs;
    FakeHostInfo host;
    VirtualClock clock;
    RecordingNotifier notifier;
    FakeSystemVersion systemVersion;
    QTemporaryDir settingsFolder;
    QString settingsFile;
    bool finished = false;

    // The desktop around the copy.
    RecordingWindows windows;
    FakeMediaPlayer mediaPlayer;
    RecordingBeeper beeper;
    RecordingUrlOpener urlOpener;
    /// The notification area of the copy's tray icon.
    FakeTrayShell* trayShell = nullptr;

private:
    QObject* findObject(const QString& name) const;

    Platform m_platform;
    std::unique_ptr<TolvexApp> m_app;
};

/// Opens the options dialog from the main window's menu, runs `use` while it
/// is open, and returns once it has closed. `use` is expected to close it; if
/// it does not, that is a failure, and the dialog is closed so that the test
/// can go on.
void withOptionsOpen(TestUser& user, const std::function<void(TFrmOptions&)>& use);

template <typename T> T* TestUser::find(const QString& name) const
{
    return qobject_cast<T*>(findObject(name));
}

} // namespace tolvex::test
