// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestUser.h"

#include "LoopbackHub.h"
#include "core/Core.h"
#include "core/PeerDirectory.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tolvex::test {

// Runs a whole copy of the program inside the test process, with the object's own fakes in place
// of the machine around it. The constructor writes any settings text, points the Platform at the
// fakes, lets Setup change that, then builds the application and starts it, in that order. The
// other functions drive or read the running copy through its forms and core. The fakes are handed
// over by address and the hub is held by reference, so the hub must outlive the user.
TestUser::TestUser(LoopbackHub& hub, const QString& computerName, const QString& hostName,
                   const QString& settingsText, FakeSystemVersion version, const Setup& setup)
    : host(computerName, {QStringLiteral("10.213.0.7")}), systemVersion(version)
{
    settingsFile = settingsFolder.filePath(QStringLiteral("tolvex.ini"));
    // A null text, the default, leaves the file absent, while an empty one that is not null
    // creates an empty file.
    if (!settingsText.isNull()) {
        QFile file(settingsFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(settingsText.toUtf8());
    }
    m_platform.createTransport = [&hub, hostName] { return hub.createTransport(hostName); };
    m_platform.host = &host;
    m_platform.dialogs = &dialogs;
    m_platform.clock = &clock;
    m_platform.notifier = &notifier;
    m_platform.systemVersion = &systemVersion;
    m_platform.settingsFile = settingsFile;
    m_platform.programFile = QCoreApplication::applicationFilePath();
    // The caller owns the shell; trayShell only observes it and stays null until the application
    // asks for one.
    m_platform.createTrayShell = [this] {
        auto shell = std::make_unique<FakeTrayShell>();
        trayShell = shell.get();
        return shell;
    };
    m_platform.windows = &windows;
    m_platform.mediaPlayer = &mediaPlayer;
    m_platform.beeper = &beeper;
    m_platform.urlOpener = &urlOpener;
    if (setup.platform)
        setup.platform(m_platform);
    m_app = std::make_unique<TolvexApp>(m_platform);
    // Connected before start() so that a finish during startup is recorded too.
    QObject::connect(m_app.get(), &TolvexApp::finished, [this] { finished = true; });
    if (setup.beforeStart)
        setup.beforeStart(*m_app);
    m_app->start();
}

// m_app is declared last and so destroyed first, while the fakes it points to still exist.
TestUser::~TestUser() = default;

TFrmMain& TestUser::main()
{
    return m_app->FrmMain();
}

QObject* TestUser::findObject(const QString& name) const
{
    // The forms, then the services the application and the core own.
    const QList<QObject*> forms{&m_app->FrmMain(),   &m_app->FrmOptions(), &m_app->FrmStuff(),
                                &m_app->FrmPublic(), m_app.get(),          &m_app->core()};
    // The first match in list order wins when two forms use the same name.
    for (QObject* form : forms) {
        if (form->objectName() == name)
            return form;
        if (QObject* found = form->findChild<QObject*>(name))
            return found;
    }
    return nullptr;
}

QStringList TestUser::peers() const
{
    return m_app->core().peers().describe();
}

QStringList TestUser::entries(const QAbstractItemView* list)
{
    QStringList result;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        result << model->index(row, 0).data().toString();
    return result;
}

TestUser::Setup TestUser::keepingHistory(const QString& database, const QString& settings)
{
    return Setup{[database, settings](Platform& platform) {
                     platform.historyFile = database;
                     platform.historySettingsFile = settings;
                 },
                 {}};
}

void withOptionsOpen(TestUser& user, const std::function<void(TFrmOptions&)>& use)
{
    TFrmOptions& dialog = user.app().FrmOptions();
    // Queued before the trigger, which returns only after the dialog has closed; the timer fires
    // from the event loop that runs meanwhile.
    QTimer::singleShot(0, &dialog, [&] {
        use(dialog);
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the options dialog is still open";
            dialog.reject();
        }
    });
    user.main().Options1->trigger();
}

void TestUser::typeLine(QLineEdit* edit, const QString& line)
{
    edit->setFocus();
    edit->setText(line);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace tolvex::test
