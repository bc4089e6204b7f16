// SPDX-License-Identifier: GPL-3.0-or-later
#include "TolvexApp.h"

#include "ConversationRouter.h"
#include "FrmChat.h"
#include "FrmMain.h"
#include "FrmOptions.h"
#include "FrmPublic.h"
#include "FrmStuff.h"
#include "HistoryWindow.h"
#include "Looks.h"
#include "TrayIcon.h"
#include "common/FilePaths.h"
#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "core/Session.h"
#include "history/HistorySettings.h"
#include "lumtrans.h"
#include "platform/DatagramTransport.h"
#include "platform/desktop/Dialogs.h"
#include "settings/Options.h"
#include "settings/SettingsKeys.h"

#include <QAction>
#include <QTimer>

#include <utility>

// The pictures are compiled into the forms' static library; this pulls them in.
static void loadPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace tolvex {

TolvexApp::TolvexApp(const Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform), m_options(std::make_unique<Options>())
{
    loadPictures();
    // The web share serves the program's own folder until a share is made.
    const QString& program = platform.programFile;
    m_options->setSharedFolder(folderOfPath(program));
    // The other networks are in force before the core sends its first probe,
    // so that it reaches them too; the options dialog reads the rest.
    m_options->setOtherNetworks(
        StoredSettings::read(platform.settingsFile, QString()).otherNetworks);
    m_core = std::make_unique<Core>(Core::Services{platform.createTransport(), *platform.dialogs,
                                                   *platform.host, *platform.clock,
                                                   platform.notifier, platform.urlOpener},
                                    *m_options);
    // The main window is shown before the copy listens (start()).
    m_core->listenLater();
    // The history of what the transcripts receive, as the user's own
    // settings say.
    if (!platform.historyFile.isEmpty()) {
        m_historySettings =
            std::make_unique<history::HistorySettings>(platform.historySettingsFile);
        m_core->history().follow(*m_historySettings, platform.historyFile);
    }

    // The desktop's services that every window uses.
    m_trayIcon = std::make_unique<TTrayIcon>(
        this, platform.createTrayShell ? platform.createTrayShell() : nullptr);
    TTrayIcon* TrayIcon1 = named(m_trayIcon.get(), "TrayIcon1");
    TrayIcon1->SetHint(QStringLiteral("Tolvex!"));
    TrayIcon1->SetShowHint(true);
    TrayIcon1->SetIconVisible(false);
    TrayIcon1->Loaded();
    m_lumtrans = std::make_unique<Tlumtrans>(this, platform);
    named(m_lumtrans.get(), "lumtrans");
    m_lumtrans->Active = true;
    m_lumtrans->Loaded();

    try {
        m_main = std::make_unique<TFrmMain>(*this);
        m_optionsDialog = std::make_unique<TFrmOptions>(*this);
        m_stuff = std::make_unique<TFrmStuff>(*this);
        m_public = std::make_unique<TFrmPublic>(*this);
    } catch (...) {
        // Nothing made may outlive a failed start.
        m_public.reset();
        m_stuff.reset();
        m_optionsDialog.reset();
        m_main.reset();
        throw;
    }
    wireForms();
}

TolvexApp::~TolvexApp()
{
    // The main window goes last of the forms, with the conversation windows it
    // owns; then the desktop's services and the core.
    m_history.reset();
    m_public.reset();
    m_stuff.reset();
    m_optionsDialog.reset();
    m_main.reset();
    m_lumtrans.reset();
    m_trayIcon.reset();
    m_core.reset();
    m_historySettings.reset();
}

Session& TolvexApp::session() const
{
    return m_core->session();
}

const ErrorSeam& TolvexApp::errors() const
{
    return m_core->errors();
}

TFrmMain& TolvexApp::FrmMain() const
{
    Q_ASSERT(m_main);
    return *m_main;
}

TFrmOptions& TolvexApp::FrmOptions() const
{
    Q_ASSERT(m_optionsDialog);
    return *m_optionsDialog;
}

TFrmStuff& TolvexApp::FrmStuff() const
{
    Q_ASSERT(m_stuff);
    return *m_stuff;
}

TFrmPublic& TolvexApp::FrmPublic() const
{
    Q_ASSERT(m_public);
    return *m_public;
}

SharedResources& TolvexApp::shared() const
{
    Q_ASSERT(m_stuff);
    return *m_stuff;
}

QWidget& TolvexApp::mainWindow() const
{
    return FrmMain();
}

PeerListView& TolvexApp::peerList() const
{
    return *FrmMain().LstNetwork;
}

void TolvexApp::clickMainMenu(MainMenuItem item)
{
    TFrmMain& main = FrmMain();
    switch (item) {
    case MainMenuItem::Online:
        main.CmdOnline->trigger();
        break;
    case MainMenuItem::Away:
        main.Away1->trigger();
        break;
    case MainMenuItem::Exit:
        main.Exit1->trigger();
        break;
    }
}

void TolvexApp::showOptions()
{
    FrmOptions().ShowModal();
}

void TolvexApp::toggleBoard()
{
    TFrmPublic& board = FrmPublic();
    board.setVisible(!board.isVisible());
}

void TolvexApp::showHistory(const std::optional<history::Conversation>& only)
{
    if (!m_history)
        m_history = std::make_unique<HistoryWindow>(*this);
    m_history->showFor(only);
}

void TolvexApp::wireForms()
{
    TFrmMain& main = *m_main;
    TFrmStuff& stuff = *m_stuff;
    Session& session = m_core->session();
    TTrayIcon* TrayIcon1 = m_trayIcon.get();

    // The main window's menus and lists take their pictures and menus from
    // the shared resources form.
    main.SharedResourcesCreated();
    TrayIcon1->SetPopupMenu(stuff.traypopup);
    TrayIcon1->OnDblClick = guard([&main](QObject*) { main.TrayIcon1DblClick(); });
    // The tray icon's picture shows the own state, as the status bar does;
    // its hint stays the program's name.
    const auto showOwnState = [TrayIcon1, &session] {
        const QString state = session.awayChosen() ? QStringLiteral("away")
                              : session.online()   ? QStringLiteral("online")
                                                   : QStringLiteral("offline");
        TrayIcon1->SetIcon(QIcon(QStringLiteral(":/pictures/tray-%1.png").arg(state)));
        // A new picture reaches the notification area with the next change.
        if (TrayIcon1->IconVisible())
            TrayIcon1->ModifyIcon();
    };
    showOwnState();
    TrayIcon1->SetIconVisible(true);
    connect(&session, &Session::onlineChanged, TrayIcon1, showOwnState);
    connect(&session, &Session::awayChosenChanged, TrayIcon1, showOwnState);

    // The tray menu's status items show the session as the main window's do,
    // from the start.
    stuff.Online1->setChecked(session.online());
    stuff.Away1->setChecked(session.awayChosen());
    connect(&session, &Session::onlineChanged, stuff.Online1, &QAction::setChecked);
    connect(&session, &Session::awayChosenChanged, stuff.Online1,
            [&stuff](bool awayChosen) { stuff.Online1->setVisible(!awayChosen); });
    connect(&session, &Session::awayChosenChanged, stuff.Away1, &QAction::setChecked);

    // A flood halt anywhere refuses the peer list's "send a message" until
    // the first halt ends.
    connect(&session, &Session::privateSendingAllowedChanged, stuff.SendMessage1,
            &QAction::setEnabled);

    // The player's title is the board's caption.
    connect(&stuff, &TFrmStuff::boardCaptionRead, m_public.get(), &QWidget::setWindowTitle);
}

void TolvexApp::start()
{
    // The main window is a tool window, without an entry in the desktop's task
    // list: the tray icon brings it back. Where there is no notification area
    // it takes an entry there, so that it can be found again once minimised.
    const bool trayBringsBack = m_trayIcon->InNotificationArea();
    m_main->setListedInTaskList(!trayBringsBack);
    // A tray icon made to start minimised keeps the main window hidden, but
    // only where the icon is there to bring it back.
    if (m_trayIcon->ShowMainForm() || !trayBringsBack)
        m_main->show();
    // Then the messaging component listens and sends the first probe, once
    // its pause has passed: meanwhile the main window is drawn, and the user
    // sees it at once.
    m_core->openListenerLater();
}

QList<QWidget*> TolvexApp::shownWindows() const
{
    QList<QWidget*> windows{m_main.get(), m_public.get(), m_history.get()};
    // A conversation whose window was never made has never been shown.
    for (TFrmChat* chat : m_main->conversations().madeWindows())
        windows << chat;
    windows.removeIf([](const QWidget* window) { return !window || !window->isVisible(); });
    return windows;
}

void TolvexApp::minimize()
{
    const QList<QWidget*> windows = shownWindows();
    // A main window without an entry in the task list stays where it is when
    // no tray icon can bring it back (the notification area went away since
    // the start): minimised, it could not be found again.
    const bool mainCanComeBack = m_trayIcon->InNotificationArea() || m_main->listedInTaskList();
    // The main window goes last: a window manager gives the focus to a window
    // still shown, and one that belongs with a minimised main window (the
    // board, a conversation) brings the main window back when it gets it.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        if (window == m_main.get() && !mainCanComeBack)
            continue;
        if (!m_minimized.contains(window))
            m_minimized << window;
        window->showMinimized();
    }
    // A window manager may hand the screen back to a window minimised a moment
    // before the main window, to give it the focus that the main window had
    // (openbox does, now and then): what came back by itself while the main
    // window stays minimised goes again.
    for (const int afterMs : {250, 1000})
        QTimer::singleShot(afterMs, this, guard([this] { minimizeAgainWhatCameBack(); }));
}

void TolvexApp::minimizeAgainWhatCameBack()
{
    if (!m_main->isMinimized())
        return;
    for (const QPointer<QWidget>& window : std::as_const(m_minimized)) {
        if (window && window != m_main.get() && window->isVisible() && !window->isMinimized())
            window->showMinimized();
    }
}

void TolvexApp::restore()
{
    m_main->show();
    const QList<QPointer<QWidget>> windows = std::exchange(m_minimized, {});
    for (const QPointer<QWidget>& window : windows) {
        if (window && (window->isMinimized() || window == m_main.get()))
            window->showNormal();
    }
    m_main->raise();
    m_main->activateWindow();
}

void TolvexApp::mainWindowClosed()
{
    Q_EMIT finished();
}

TApplicationEvents::Owner TolvexApp::windowOwner(const QWidget* window) const
{
    using Owner = TApplicationEvents::Owner;
    const QWidget* top = window;
    while (top && top->parentWidget())
        top = top->parentWidget();
    if (!top)
        return Owner::Nobody;
    const QList<const QWidget*> forms{m_main.get(), m_optionsDialog.get(), m_stuff.get(),
                                      m_public.get(), m_history.get()};
    if (forms.contains(top))
        return Owner::ThisCopy;
    if (qobject_cast<const TFrmMain*>(top) || qobject_cast<const TFrmOptions*>(top) ||
        qobject_cast<const TFrmStuff*>(top) || qobject_cast<const TFrmPublic*>(top) ||
        qobject_cast<const HistoryWindow*>(top))
        return Owner::AnotherCopy;
    return Owner::Nobody;
}

} // namespace tolvex
