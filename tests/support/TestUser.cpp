// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestUser.h"

#include "app/FrmMain.h"
#include "conversations/FrmPublic.h"
#include "desktop/FrmStuff.h"
#include "messaging/LoopbackHub.h"
#include "settings/FrmOptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace tolvex::test {

TestUser::TestUser(LoopbackHub& hub, const QString& computerName, const QString& hostName,
                   const QString& settingsText, FakeSystemVersion version)
    : host(computerName, {QStringLiteral("10.213.0.7")}), systemVersion(version)
{
    settingsFile = settingsFolder.filePath(QStringLiteral("tolvex.ini"));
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
    m_platform.createTrayShell = [this] {
        auto shell = std::make_unique<FakeTrayShell>();
        trayShell = shell.get();
        return shell;
    };
    m_platform.windows = &windows;
    m_platform.mediaPlayer = &mediaPlayer;
    m_platform.beeper = &beeper;
    m_platform.urlOpener = &urlOpener;
    m_app = std::make_unique<TolvexApp>(m_platform);
    QObject::connect(m_app.get(), &TolvexApp::finished, [this] { finished = true; });
    m_app->start();
}

TestUser::~TestUser() = default;

TFrmMain& TestUser::main()
{
    return *m_app->FrmMain;
}

QObject* TestUser::findObject(const QString& name) const
{
    const QList<QObject*> forms{m_app->FrmMain, m_app->FrmOptions, m_app->FrmStuff,
                                m_app->FrmPublic};
    for (QObject* form : forms) {
        if (!form)
            continue;
        if (form->objectName() == name)
            return form;
        if (QObject* found = form->findChild<QObject*>(name))
            return found;
    }
    return nullptr;
}

QStringList TestUser::peers() const
{
    QStringList result;
    const QListWidget* list = m_app->FrmMain->LstNetwork;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text() + u'=' + QString::number(peerState(list->item(i)));
    return result;
}

QStringList TestUser::entries(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

void TestUser::typeLine(QLineEdit* edit, const QString& line)
{
    edit->setFocus();
    edit->setText(line);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace tolvex::test
