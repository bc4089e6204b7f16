// SPDX-License-Identifier: GPL-3.0-or-later
#include "TolvexApp.h"

#include "FrmMain.h"
#include "conversations/FrmChat.h"
#include "conversations/FrmPublic.h"
#include "desktop/FrmStuff.h"
#include "settings/FrmOptions.h"

// The pictures are compiled into the forms' static library; this pulls them in.
static void loadPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace tolvex {

TolvexApp::TolvexApp(const Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform)
{
    loadPictures();
    FrmMain = new TFrmMain(*this);
    FrmOptions = new TFrmOptions(*this);
    FrmStuff = new TFrmStuff(*this);
    FrmMain->SharedResourcesCreated();
    FrmPublic = new TFrmPublic(*this);
}

TolvexApp::~TolvexApp()
{
    // The main window goes last, with the conversation windows it owns; it
    // stops touching the other forms once its own destruction begins.
    delete FrmPublic;
    FrmPublic = nullptr;
    delete FrmStuff;
    FrmStuff = nullptr;
    delete FrmOptions;
    FrmOptions = nullptr;
    delete FrmMain;
    FrmMain = nullptr;
}

void TolvexApp::start()
{
    FrmMain->show();
}

QList<QWidget*> TolvexApp::shownWindows() const
{
    QList<QWidget*> windows{FrmMain, FrmPublic};
    for (TFrmChat* chat : std::as_const(FrmMain->ChatWindows))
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
    FrmMain->show();
    const QList<QPointer<QWidget>> windows = std::exchange(m_minimized, {});
    for (const QPointer<QWidget>& window : windows) {
        if (window && (window->isMinimized() || window == FrmMain))
            window->showNormal();
    }
    FrmMain->raise();
    FrmMain->activateWindow();
}

} // namespace tolvex
