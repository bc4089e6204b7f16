// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Responder.h"
#include "EdgeDock.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;

namespace tolvex {

class BoardUserList;
class ConversationRouter;
class ImageList;
class PeerDirectory;
class PeerListView;
class TApplicationEvents;
class TFrmChat;
class TTrayIcon;
class Tlumtrans;
class TolvexApp;
class Tncq;
class WebShare;

/// The main window: the peer list and the query list, the menus with the
/// online and away switches, and the messaging component with every handler.
/// Closing it ends the program.
///
/// Its handlers carry out what the rules decide: the peer directory keeps the
/// list, the responder answers the network, the conversation router finds and
/// makes the conversation windows.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(TolvexApp& app);
    ~TFrmMain() override;

    /// Takes the menus' pictures, the peer list's state pictures and its
    /// popup menu from the shared resources form, once that exists.
    void SharedResourcesCreated();

    /// The messaging component, owned here.
    Tncq* ncq1 = nullptr;
    TTrayIcon* TrayIcon1 = nullptr;
    /// Fades this window and every other one of the program.
    Tlumtrans* lumtrans = nullptr;
    /// Reports the program becoming the active application and ceasing to be.
    TApplicationEvents* ApplicationEvents1 = nullptr;

    // The controls.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Standard1 = nullptr;
    QMenu* Options2 = nullptr;
    QAction* Options1 = nullptr;
    QAction* CmdClean = nullptr;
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
    QListWidget* LstChats = nullptr;
    QStatusBar* StatComp = nullptr;

    /// Every nickname heard, with its state: what the peer list shows.
    PeerDirectory& peers() const { return *m_peers; }
    /// The conversation windows and the query list.
    ConversationRouter& conversations() const { return *m_conversations; }
    /// The web share: the web server `webserver` and the address exchange.
    WebShare& webShare() const { return *m_webShare; }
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

    // Handlers of the messaging component.
    void ncq1Started();
    void ncq1Probe(const QString& Source);
    void ncq1Join(const QString& status, const QString& Source);
    void ncq1Quit(const QString& Source);
    void ncq1SetAway(const QString& Source);
    void ncq1Nick(const QString& OldNick, const QString& NewNick);
    void ncq1Kill(const QString& Destination);
    void ncq1Message(const QString& Source, const QString& Destination, const QString& content);
    void ncq1Away(const QString& Source, const QString& destination, const QString& Reason);
    void ncq1Error(const QString& Source, const QString& Destination, const QString& content);
    void ncq1Public(const QString& Source, const QString& PrivMessage);
    void ncq1AskWeb(const QString& Source, const QString& Destination);
    void ncq1GetWeb(const QString& source, const QString& Destination, const QString& address);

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
    void CmdChatPublicClick();
    void LstNetworkDblClick();
    void LstChats8DblClick();
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();

    /// How the peer list item at the row is drawn: black and regular, lime
    /// when online, white and bold for the own nickname whatever its state.
    void LstNetworkCustomDrawItem(int row, QColor& color, QFont& font) const;

    /// Shows the state pictures of the peer list, or drops them (none).
    void setPeerStateImages(const ImageList* images);

    /// The list style of the peer list: captions in columns (true, the start)
    /// or small icons in rows (false).
    void setPeerListStyle(bool listStyle);

    /// Docks the window against the right edge of the screen's available
    /// area, full height, keeping its width (true); or releases it (false).
    /// While the window is hidden this takes effect when it is shown.
    void setAlignedRight(bool aligned);
    bool alignedRight() const { return m_dock.docked(); }

    /// A frame the user can resize (true) or a fixed one (false).
    void setResizableFrame(bool resizable);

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
    void moveEvent(QMoveEvent* event) override;

private:
    void buildMenu();
    void buildPages();
    void buildStatusBar();
    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();
    void LstNetworkInsert();
    void LstNetworkChange();
    void attachHandlers();
    void buildWebShare();
    void applyPlacement();
    void showPeerBox(const QString& text, const QString& caption);

    TolvexApp& m_app;
    PeerDirectory* m_peers = nullptr;
    /// What the board's user list shows.
    BoardUserList* m_boardUsers = nullptr;
    ConversationRouter* m_conversations = nullptr;
    WebShare* m_webShare = nullptr;
    Responder m_responder;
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
    int m_peerBoxesOpen = 0;
};

} // namespace tolvex
