// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EdgeDock.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;

namespace tolvex {

class ConversationRouter;
class Core;
class ImageList;
class PeerListView;
class TApplicationEvents;
class TFrmChat;
class FormHost;

/// The main window: the peer list and the query list of the core, the menus
/// with the online and away switches, and the status bar. Closing it ends the
/// program.
///
/// It draws what the core keeps and follows the options: the core's rules
/// answer the network and keep the lists; the conversation router makes and
/// shows the conversation windows.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(FormHost& app);
    ~TFrmMain() override;

    /// Takes the menus' pictures, the peer list's state pictures and its
    /// popup menu from the shared resources form, once that exists.
    void SharedResourcesCreated();

    /// Reports the program becoming the active application and ceasing to be.
    TApplicationEvents* ApplicationEvents1 = nullptr;

    // The controls.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Standard1 = nullptr;
    QMenu* Options2 = nullptr;
    QAction* Options1 = nullptr;
    QAction* CmdClean = nullptr;
    /// "History..." (Ctrl+H): every conversation kept, searched.
    QAction* History1 = nullptr;
    QAction* Minimize1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Status1 = nullptr;
    QMenu* view1 = nullptr;
    QAction* CmdChatPublic = nullptr;
    QAction* Computers1 = nullptr;
    QAction* PrivateChats1 = nullptr;
    QAction* CmdOnline = nullptr;
    QAction* Away1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QFrame* Panel3 = nullptr;
    PeerListView* LstNetwork = nullptr;
    QFrame* Panel1 = nullptr;
    QListView* LstChats = nullptr;
    QStatusBar* StatComp = nullptr;

    /// The conversation windows.
    ConversationRouter& conversations() const { return *m_conversations; }
    /// The conversation windows, in order of creation; only ever appended to
    /// while the program runs.
    const QList<TFrmChat*>& ChatWindows() const;
    /// True once destruction has begun: the peer list no longer touches the
    /// other forms.
    bool Destroying() const { return m_destroying; }

    /// The text of status panel 0 (the peer count) or 1 (the own nickname).
    QString statusPanelText(int panel) const;
    /// Shows the nickname in force in status panel 1.
    void showOwnNickname();
    /// Shows the user's own state (online, away, offline) beside the
    /// nickname in the status bar.
    void showOwnState();

    // What the main window shows of the messaging component's events.
    void ncq1Started();
    void ncq1Nick(const QString& OldNick, const QString& NewNick);
    /// A kill named this user: says so, and closes.
    void ncq1Kill();
    void ncq1Away(const QString& Source, const QString& Reason);
    void ncq1Error(const QString& Source, const QString& content);

    // Commands of the menus and lists.
    void Exit1Click();
    void CmdMinimizeClick();
    void Computers1Click();
    void PrivateChats1Click();
    void ToolButton1Click();
    void CmdOnlineClick();
    void Away1Click();
    void TrayIcon1DblClick();
    void CmdCleanClick();
    void History1Click();
    void CmdChatPublicClick();
    void LstNetworkDblClick();
    void LstChats8DblClick();
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();

    /// How the peer list item at the row is drawn: black and regular, lime
    /// when online, white and bold for the own nickname whatever its state.
    void LstNetworkCustomDrawItem(int row, QColor& color, QFont& font) const;

    bool alignedRight() const { return m_dock.docked(); }

    void setVisible(bool visible) override;

    /// Gives the window an entry in the desktop's task list (a task bar, a
    /// dock), as a normal window, or none, as the tool window it usually is.
    /// Set before the window is first shown.
    void setListedInTaskList(bool listed);
    bool listedInTaskList() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenu();
    void buildPages();
    void buildStatusBar();
    void FormCloseQuery();
    void FormDestroy();
    void LstNetworkInsert();
    void LstNetworkChange();
    void followCore();
    void followOptions();
    void applyPlacement();
    /// The list style of the peer list: captions in columns with the state
    /// pictures (true, the start) or small icons in rows without (false).
    void setPeerListStyle(bool listStyle);
    /// Docks the window against the right edge of the screen's available
    /// area, full height, keeping its width (true); or releases it (false).
    /// While the window is hidden this takes effect when it is shown.
    void setAlignedRight(bool aligned);
    /// A frame the user can resize (true) or a fixed one (false).
    void setResizableFrame(bool resizable);
    void setStayOnTop(bool onTop);
    void showPeerBox(const QString& text, const QString& caption);
    static void bringOpenBoxForward(const QString& caption, const QString& text);

    FormHost& m_app;
    Core& m_core;
    ConversationRouter* m_conversations = nullptr;
    EdgeDock m_dock;
    QLabel* m_panel0 = nullptr;
    QLabel* m_panel1 = nullptr;
    /// The user's own state at a glance, beside the nickname.
    QLabel* m_ownState = nullptr;
    QMenu* m_peerPopup = nullptr;
    int m_clientWidth = 0;
    bool m_placedOnce = false;
    bool m_resizable = false;
    bool m_destroying = false;
    /// The window has closed: the program is ending.
    bool m_closed = false;
    /// Busy and error boxes open at this moment, one inside the other.
    /// The open busy and error boxes, as caption and text.
    QStringList m_openPeerBoxes;
};

} // namespace tolvex
