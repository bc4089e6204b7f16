// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EdgeDock.h"
#include "InputLine.h"
#include "SharedResources.h"
#include "TranscriptView.h"

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QListView;
class QTimer;
class QToolBar;
class QToolButton;

namespace tolvex {

class FormHost;
class TrackBar;

/// The public news board: every public line on the subnet, an input line and
/// the list of the peers' nicknames, under a tool bar that places the board,
/// keeps it on top, drives the media player and sets its opacity. Created once,
/// hidden; closing it only hides it.
class TFrmPublic : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPublic(FormHost& app);
    ~TFrmPublic() override;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton2 = nullptr; ///< "&Clear"
    QToolButton* ToolButton1 = nullptr; ///< "&Fonts"
    QAction* ToolButton4 = nullptr;     ///< separator
    QComboBox* cmbalign = nullptr;
    QAction* ToolButton3 = nullptr; ///< separator
    QCheckBox* chkontop = nullptr;
    QAction* ToolButton6 = nullptr;      ///< separator
    QToolButton* ToolButton5 = nullptr;  ///< "&Play"
    QToolButton* ToolButton7 = nullptr;  ///< "&Stop"
    QToolButton* ToolButton8 = nullptr;  ///< "&Prev"
    QToolButton* ToolButton9 = nullptr;  ///< "&Next"
    QToolButton* ToolButton10 = nullptr; ///< "&Describe"
    QAction* ToolButton11 = nullptr;     ///< separator
    TrackBar* TrackBar1 = nullptr;

    QFrame* Panel1 = nullptr;
    TranscriptView* txtpublic = nullptr;
    QLineEdit* txtsend = nullptr;
    /// The peers' nicknames, as the main window's peer list gives them.
    QListView* lstusers = nullptr;

    /// Lifts a flood halt after two minutes.
    QTimer* FloodTime = nullptr;
    /// Holds the board's actions.
    QObject* ActionList1 = nullptr;
    QAction* Clear = nullptr; ///< "Clear" (F1)
    QAction* Font = nullptr;  ///< "Font"
    /// "History..." (Ctrl+H): what was written on the board, searched. Also
    /// in the board's context menu.
    QAction* History = nullptr;

    /// The last three non-empty lines entered on the board, for the flood
    /// test, and the slot the next one goes to.
    const std::array<QString, PublicLineRules::Slots>& RecentLines() const;
    int RecentCount() const;

    /// Appends one plain line to the board.
    void appendLine(const QString& line);

    /// Where the board sits: against the top or the bottom edge of the work
    /// area, across its whole width, or wherever the user puts it.
    using Dock = EdgeDock::Edge;
    Dock dock() const { return m_dock.edge(); }
    /// True while the board's width is held at the screen's width.
    bool widthLocked() const;

    // Handlers.
    void TxtSendKeyPress();
    void FloodTimeTimer();
    void ToolButton2Click();
    void ClearExecute();
    void ToolButton1Click();
    void FontExecute();
    void HistoryExecute();
    void cmbalignChange();
    void chkontopClick();
    void txtpublicChange();
    void txtpublicKeyPress();
    void FormResize();
    void FormCloseQuery();
    void TrackBar1Change();
    // The media player: play, stop, previous, next, and the announcement of
    // the song.
    void ToolButton5Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void ToolButton10Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void buildPanel();
    void FormCreate();
    void dockTo(Dock edge);
    void applyWidthLock();
    void changeWindowFlags(Qt::WindowFlags flags);
    /// Executes a player command, gives the player a moment, shows its title
    /// and allows one more announcement.
    void playerButtonClick(SharedResources::PlayerCommand command);

    FormHost& m_app;
    std::unique_ptr<InputLine<PublicLineRules>> m_inputLine;
    EdgeDock m_dock;
    /// Where the board was before "Fullscreen + on top" maximised it, for
    /// when the user restores it.
    QRect m_geometryBeforeFullScreen;
    /// Whether the board was maximised or full screen when last seen.
    bool m_large = false;
    /// The docked height to take back when the window manager restores a
    /// board it maximised (0: none).
    int m_heightBeforeLarge = 0;
};

} // namespace tolvex
