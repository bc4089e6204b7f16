// SPDX-License-Identifier: GPL-3.0-or-later
#include "TolvexApp.h"

#include "ConversationRouter.h"
#include "FrmMain.h"
#include "conversations/FrmChat.h"
#include "conversations/FrmPublic.h"
#include "desktop/FrmStuff.h"
#include "platform/Dialogs.h"
#include "settings/FrmOptions.h"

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

    // The tray menu's status items show the session as the main window's do.
    connect(&m_session, &Session::onlineChanged, stuff.Online1, &QAction::setChecked);
    connect(&m_session, &Session::awayChosenChanged, stuff.Online1,
            [&stuff](bool awayChosen) { stuff.Online1->setVisible(!awayChosen); });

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
    for (QWidget* window : windows) {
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

} // namespace tolvex
