// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PeerState.h"

#include <QList>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>

#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QStatusBar;
class QStyleOptionViewItem;
class QTabWidget;

namespace tolvex {

class TFrmChat;
class TolvexApp;
class Tncq;
class ImageList;
class TTrayIcon;

/// The main window: the peer list and the query list, the menus with the
/// online and away switches, and the messaging component with every handler.
/// Closing it ends the program.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(TolvexApp& app);
    ~TFrmMain() override;

    /// Called once the shared resources form exists: the menu pictures, the
    /// peer list's state pictures and its popup menu come from there.
    void SharedResourcesCreated();

    /// The conversation windows, in order of creation; owned here and only
    /// ever appended to while the program runs.
    QList<TFrmChat*> ChatWindows;
    /// True while the web server is switched on.
    bool WebServing = false;
    /// Set once destruction begins, so that the peer list stops touching
    /// other forms.
    bool Destroying = false;

    Tncq* ncq1 = nullptr;
    TTrayIcon* TrayIcon1 = nullptr;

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
    QListWidget* LstNetwork = nullptr;
    QFrame* Panel1 = nullptr;
    QListWidget* LstChats = nullptr;
    QStatusBar* StatComp = nullptr;

    /// The text of status panel 0 (the peer count) or 1 (the own nickname).
    QString statusPanelText(int panel) const;
    /// Shows the nickname in force in status panel 1.
    void showOwnNickname();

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

    /// How a peer list item is drawn: black and regular, lime when online,
    /// white and bold for the own nickname whatever its state.
    void LstNetworkCustomDrawItem(const QListWidgetItem& item, QColor& color, QFont& font) const;

    /// Shows (true) or drops (false) the state pictures of the peer list.
    void setPeerStateImages(const ImageList* images);

    /// The list style of the peer list: captions in columns (true, the start)
    /// or small icons in rows (false).
    void setPeerListStyle(bool listStyle);

    /// Docks the window against the right edge of the screen's available
    /// area, full height, keeping its width (true); or releases it (false).
    /// While the window is hidden this takes effect when it is shown.
    void setAlignedRight(bool aligned);
    bool alignedRight() const { return m_alignedRight; }

    /// A frame the user can resize (true) or a fixed one (false).
    void setResizableFrame(bool resizable);

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildMenu();
    void buildPages();
    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();
    void LstNetworkInsert();
    void LstNetworkChange();
    void attachHandlers();
    void applyPlacement();
    /// The window system's frame around the window (none until it is framed).
    QMargins frameAround() const;
    TFrmChat* createChatWindow(const QString& nick);
    void showChatWindow(TFrmChat* window);
    void addQueryEntry(const QString& nick);
    void markUnread(const QString& nick);
    void notifyHiddenMessage(const QString& Source, const QString& content);
    void showPeerBox(const QString& text, const QString& caption);

    TolvexApp& m_app;
    QLabel* m_panel0 = nullptr;
    QLabel* m_panel1 = nullptr;
    QPointer<QMenu> m_peerPopup;
    bool m_placedOnce = false;
    /// The frame around the window when it was last docked.
    QMargins m_placedFrame;
    bool m_alignedRight = false;
    bool m_resizable = false;
    /// Busy and error boxes open at this moment, one inside the other.
    int m_peerBoxesOpen = 0;
    /// True from the first kill that names this user: the program is ending.
    bool m_beingKilled = false;
};

} // namespace tolvex
