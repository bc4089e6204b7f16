// SPDX-License-Identifier: GPL-3.0-or-later
#include "TolvexApp.h"

#include "ConversationRouter.h"
#include "FrmMain.h"
#include "FrmChat.h"
#include "FrmPublic.h"
#include "FrmStuff.h"
#include "TrayIcon.h"
#include "platform/desktop/Dialogs.h"
#include "FrmOptions.h"

#include <QAction>
#include <QLineEdit>

// The pictures are compiled into the forms' static library; this pulls them in.
static void loadPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace tolvex {

TolvexApp::TolvexApp(const Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform), m_errors(*platform.dialogs)
{
    loadPictures();
    m_main = std::make_unique<TFrmMain>(*this);
    m_options = std::make_unique<TFrmOptions>(*this);
    m_stuff = std::make_unique<TFrmStuff>(*this);
    m_public = std::make_unique<TFrmPublic>(*this);
    wireForms();
}

TolvexApp::~TolvexApp()
{
    // The main window goes last, with the conversation windows it owns.
    m_public.reset();
    m_stuff.reset();
    m_options.reset();
    m_main.reset();
}

TFrmMain& TolvexApp::FrmMain() const
{
    Q_ASSERT(m_main);
    return *m_main;
}

TFrmOptions& TolvexApp::FrmOptions() const
{
    Q_ASSERT(m_options);
    return *m_options;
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

void TolvexApp::wireForms()
{
    TFrmMain& main = *m_main;
    TFrmStuff& stuff = *m_stuff;
    TFrmOptions& options = *m_options;

    // The main window's menus and lists take their pictures and menus from
    // the shared resources form.
    main.SharedResourcesCreated();

    // The tray menu's status items show the session as the main window's do,
    // from the start.
    stuff.Online1->setChecked(m_session.online());
    stuff.Away1->setChecked(m_session.awayChosen());
    connect(&m_session, &Session::onlineChanged, stuff.Online1, &QAction::setChecked);
    connect(&m_session, &Session::awayChosenChanged, stuff.Online1,
            [&stuff](bool awayChosen) { stuff.Online1->setVisible(!awayChosen); });
    connect(&m_session, &Session::awayChosenChanged, stuff.Away1, &QAction::setChecked);

    // A flood halt anywhere refuses the peer list's "send a message" until
    // the first halt ends.
    connect(&m_session, &Session::privateSendingAllowedChanged, stuff.SendMessage1,
            &QAction::setEnabled);

    // The busy text is the session's; the options dialog shows and edits it.
    connect(options.txtbusy, &QLineEdit::textChanged, &m_session, &Session::setBusyText);
    connect(&m_session, &Session::busyTextChanged, options.txtbusy,
            [&options](const QString& text) {
                if (options.txtbusy->text() != text)
                    options.txtbusy->setText(text);
            });
}

void TolvexApp::start()
{
    // The main window is a tool window, without an entry in the desktop's task
    // list: the tray icon brings it back. Where there is no notification area
    // it takes an entry there, so that it can be found again once minimised.
    const TTrayIcon* tray = m_main->TrayIcon1;
    const bool trayBringsBack = tray && tray->InNotificationArea();
    m_main->setListedInTaskList(!trayBringsBack);
    // A tray icon made to start minimised keeps the main window hidden, but
    // only where the icon is there to bring it back.
    if (tray && !tray->ShowMainForm() && trayBringsBack)
        return;
    m_main->show();
}

QList<QWidget*> TolvexApp::shownWindows() const
{
    QList<QWidget*> windows{m_main.get(), m_public.get()};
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
    const TTrayIcon* tray = m_main->TrayIcon1;
    const bool mainCanComeBack = (tray && tray->InNotificationArea()) || m_main->listedInTaskList();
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

TApplicationEvents::Owner TolvexApp::windowOwner(const QWidget* window) const
{
    using Owner = TApplicationEvents::Owner;
    const QWidget* top = window;
    while (top && top->parentWidget())
        top = top->parentWidget();
    if (!top)
        return Owner::Nobody;
    const QList<const QWidget*> forms{m_main.get(), m_options.get(), m_stuff.get(), m_public.get()};
    if (forms.contains(top))
        return Owner::ThisCopy;
    if (qobject_cast<const TFrmMain*>(top) || qobject_cast<const TFrmOptions*>(top) ||
        qobject_cast<const TFrmStuff*>(top) || qobject_cast<const TFrmPublic*>(top))
        return Owner::AnotherCopy;
    return Owner::Nobody;
}

} // namespace tolvex
