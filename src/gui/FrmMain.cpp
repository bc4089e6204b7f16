// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmMain.h"

#include "ApplicationEvents.h"
#include "ConversationRouter.h"
#include "FormHost.h"
#include "ImageList.h"
#include "Looks.h"
#include "PeerListView.h"
#include "SharedResources.h"
#include "core/BoardUserList.h"
#include "core/Conversations.h"
#include "core/Core.h"
#include "core/PeerDirectory.h"
#include "core/PeerState.h"
#include "core/QueryList.h"
#include "core/Session.h"
#include "core/TextBounds.h"
#include "lumtrans.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"
#include "platform/Clock.h"
#include "platform/desktop/Dialogs.h"
#include "platform/desktop/ModalWindows.h"
#include "settings/Options.h"
#include "settings/VersionInfo.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace tolvex {

namespace {

constexpr int CleanUpPauseMs = 500;
constexpr int ClientWidth = 152;
// The longest nickname the options dialog lets a user type.
constexpr int TypedNicknameLength = 12;
// What a status bar puts around and between its panels.
constexpr int StatusBarMargins = 12;
/// The square of the own state's picture in the status bar, and the gap
/// the bar leaves before it.
constexpr int OwnStateSize = 17;
constexpr int StatusBarGap = 4;
constexpr int ClientHeight = 154;
constexpr int MaximumWidth = 640 - (160 - ClientWidth); // the frame takes the rest

/// A raised panel filling a page of the page control; its list fills it.
QFrame* addListPanel(QTabWidget* pages, QWidget* sheet, QFrame* panel, QWidget* list,
                     const QString& caption)
{
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    sheetLayout->addWidget(panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(list);
    pages->addTab(sheet, caption);
    return panel;
}

/// A list in black on slate, without a frame of its own.
void paintList(QAbstractItemView* list, int fontPixels)
{
    list->setFrameShape(QFrame::NoFrame);
    list->setFont(formFont(fontPixels));
    paintTextArea(list, windowsColor(colors::Slate));
    list->setAutoFillBackground(true);
}

/// The flags with another window type, the hints kept.
Qt::WindowFlags withType(Qt::WindowFlags flags, Qt::WindowType type)
{
    return (flags & ~Qt::WindowType_Mask) | type;
}

/// Turns double clicks anywhere on a list, blank space included, into one call.
class DoubleClickFilter final : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_handler();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

} // namespace

TFrmMain::TFrmMain(FormHost& app)
    : QMainWindow(nullptr, Qt::Tool), m_app(app), m_core(app.core()), m_dock(*this)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Tolvex"));
    setFont(formFont(11));
    m_dock.setResizer([this](const QSize& size) {
        // Straight to the new fixed size: a window that is never resizable on
        // the way is offered no maximise by the window manager.
        if (!m_resizable) {
            setFixedSize(size);
            return;
        }
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(size);
    });

    buildMenu();
    buildPages();
    buildStatusBar();
    setWindowTitle(mainWindowCaption(GetVersionString(m_app.platform().programFile)));

    ApplicationEvents1 =
        named(new TApplicationEvents(
                  this, [this](const QWidget* window) { return m_app.windowOwner(window); }),
              "ApplicationEvents1");
    ApplicationEvents1->OnActivate = m_app.guard([this] { ApplicationEvents1Activate(); });
    ApplicationEvents1->OnDeactivate = m_app.guard([this] { ApplicationEvents1Deactivate(); });
    m_conversations = new ConversationRouter(m_app, *this, m_core.conversations());
    followCore();
    followOptions();
    // The messaging component takes the computer name: the main window's
    // loading starts the copy. The first probe follows once it listens.
    m_core.start(Core::Start::WithProbe);
}

TFrmMain::~TFrmMain()
{
    FormDestroy();
}

void TFrmMain::buildMenu()
{
    MainMenu1 = named(menuBar(), "MainMenu1");

    Standard1 = newNamedMenu(this, "Standard1", QStringLiteral("S&tandard"));
    Options2 = newNamedMenu(Standard1, "Options2", QStringLiteral("&Options"));
    Options1 = addNamedAction(Options2, "Options1", QStringLiteral("Options"));
    CmdClean = addNamedAction(Options2, "CmdClean", QStringLiteral("Clean up list"));
    Standard1->addMenu(Options2);
    History1 = addNamedAction(Standard1, "History1", QStringLiteral("&History..."));
    History1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    Minimize1 = addNamedAction(Standard1, "Minimize1", QStringLiteral("Minimize"));
    Exit1 = addNamedAction(Standard1, "Exit1", QStringLiteral("Exit"));
    MainMenu1->addMenu(Standard1);

    Status1 = newNamedMenu(this, "Status1", QStringLiteral("&Status"));
    view1 = newNamedMenu(Status1, "view1", QStringLiteral("&View"));
    CmdChatPublic = addNamedAction(view1, "CmdChatPublic", QStringLiteral("Public"));
    Computers1 = addNamedAction(view1, "Computers1", QStringLiteral("Computers"));
    PrivateChats1 = addNamedAction(view1, "PrivateChats1", QStringLiteral("Private Chats"));
    Status1->addMenu(view1);
    CmdOnline = addNamedAction(Status1, "CmdOnline", QStringLiteral("Online"));
    Away1 = addNamedAction(Status1, "Away1", QStringLiteral("Away"));
    MainMenu1->addMenu(Status1);

    // "Online" carries a radio mark; an optional exclusive group draws it so
    // while still letting the handler clear it.
    auto* onlineGroup = new QActionGroup(this);
    onlineGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    CmdOnline->setCheckable(true);
    CmdOnline->setActionGroup(onlineGroup);
    CmdOnline->setChecked(true);
    Away1->setCheckable(true);
    Away1->setChecked(false);

    const auto onTrigger = [this](QAction* action, void (TFrmMain::*handler)()) {
        connect(action, &QAction::triggered, this,
                m_app.guard([this, handler] { (this->*handler)(); }));
    };
    onTrigger(Options1, &TFrmMain::ToolButton1Click);
    onTrigger(CmdClean, &TFrmMain::CmdCleanClick);
    onTrigger(History1, &TFrmMain::History1Click);
    onTrigger(Minimize1, &TFrmMain::CmdMinimizeClick);
    onTrigger(Exit1, &TFrmMain::Exit1Click);
    onTrigger(CmdChatPublic, &TFrmMain::CmdChatPublicClick);
    onTrigger(Computers1, &TFrmMain::Computers1Click);
    onTrigger(PrivateChats1, &TFrmMain::PrivateChats1Click);
    onTrigger(CmdOnline, &TFrmMain::CmdOnlineClick);
    onTrigger(Away1, &TFrmMain::Away1Click);

    // The marks show the session: a checkable action flips its own mark
    // before it reports the click, and the session puts it right.
    Session& session = m_app.session();
    connect(&session, &Session::onlineChanged, CmdOnline, &QAction::setChecked);
    connect(&session, &Session::awayChosenChanged, this, [this](bool awayChosen) {
        CmdOnline->setVisible(!awayChosen);
        Away1->setChecked(awayChosen);
    });
    connect(CmdOnline, &QAction::triggered, this,
            [this] { CmdOnline->setChecked(m_app.session().online()); });
    connect(Away1, &QAction::triggered, this,
            [this] { Away1->setChecked(m_app.session().awayChosen()); });
}

void TFrmMain::buildPages()
{
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);

    PageControl1 = named(new QTabWidget(central), "PageControl1");
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->setExpanding(false);
    PageControl1->tabBar()->setFont(formFont(13));
    PageControl1->setStyleSheet(flatTabStyle(Qt::black, 1, 5));
    centralLayout->addWidget(PageControl1);

    TabSheet1 = named(new QWidget, "TabSheet1");
    Panel3 = named(new QFrame(TabSheet1), "Panel3");
    LstNetwork = named(new PeerListView(m_core.peers(), Panel3), "LstNetwork");
    paintList(LstNetwork, 11);
    LstNetwork->setContextMenuPolicy(Qt::CustomContextMenu);
    LstNetwork->setItemLook([this](int row, QColor& color, QFont& font) {
        LstNetworkCustomDrawItem(row, color, font);
    });
    addListPanel(PageControl1, TabSheet1, Panel3, LstNetwork, QStringLiteral("Computers"));

    TabSheet3 = named(new QWidget, "TabSheet3");
    Panel1 = named(new QFrame(TabSheet3), "Panel1");
    LstChats = named(new QListView(Panel1), "LstChats");
    LstChats->setModel(&m_core.conversations().queries());
    LstChats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paintList(LstChats, 13);
    LstChats->setUniformItemSizes(true);
    LstChats->setStyleSheet(QStringLiteral("QListView::item { height: 16px; }"));
    addListPanel(PageControl1, TabSheet3, Panel1, LstChats, QStringLiteral("Queries"));
    PageControl1->setCurrentIndex(0);

    setCentralWidget(central);

    // The list reports insertions and changes of its items (caption, state,
    // selection); removals do not count.
    connect(&m_core.peers(), &QAbstractItemModel::rowsInserted, this,
            m_app.guard([this] { LstNetworkInsert(); }));
    connect(LstNetwork->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            m_app.guard([this] { LstNetworkChange(); }));
    connect(LstNetwork, &QWidget::customContextMenuRequested, this,
            m_app.guard([this](const QPoint& at) {
                if (m_peerPopup)
                    m_peerPopup->popup(LstNetwork->viewport()->mapToGlobal(at));
            }));
    connect(LstNetwork, &PeerListView::doubleClicked, this,
            m_app.guard([this] { LstNetworkDblClick(); }));
    LstChats->viewport()->installEventFilter(
        new DoubleClickFilter(LstChats, m_app.guard([this] { LstChats8DblClick(); })));
    // The own item is drawn apart; a new nickname repaints it.
    connect(&m_app.session(), &Session::nicknameChanged, LstNetwork, &PeerListView::repaintItems);
    // The query list's entries are plain text; a double click anywhere on it
    // opens the selected one.
}

void TFrmMain::buildStatusBar()
{
    StatComp = named(statusBar(), "StatComp");
    StatComp->setFixedHeight(19);
    StatComp->setSizeGripEnabled(false);
    m_panel0 = named(new QLabel(QStringLiteral("9000 Computers"), StatComp), "StatCompPanel0");
    // 85 wide, or wider where the desktop's face needs more for the count.
    m_panel0->setMinimumWidth(85);
    m_ownState = named(new QLabel(StatComp), "StatCompOwnState");
    m_ownState->setFixedSize(OwnStateSize, OwnStateSize);
    m_ownState->setAlignment(Qt::AlignCenter);
    m_panel1 = named(new QLabel(StatComp), "StatCompPanel1");
    // The nickname takes the rest of the bar, 50 or so, and never more.
    m_panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Sunken panels that use the whole height of the bar, so that nothing
    // below the base line of the text is cut off.
    StatComp->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    for (QLabel* panel : {m_panel0, m_panel1}) {
        // A nickname is shown as it is written, never taken for markup.
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        panel->setFixedHeight(17);
    }
    StatComp->addWidget(m_panel0);
    StatComp->addWidget(m_ownState);
    StatComp->addWidget(m_panel1, 1);

    // As wide as it was laid out, or wider where the desktop's face needs it
    // to show a typed nickname whole beside the count: twelve of the widest
    // letters, since an average width cuts "Wolfgang_Ama" short.
    const QMargins panelMargins = m_panel1->contentsMargins();
    const int nicknameWidth =
        QFontMetrics(m_panel1->font())
            .horizontalAdvance(QString(TypedNicknameLength, QLatin1Char('W'))) +
        panelMargins.left() + panelMargins.right() + 2 * m_panel1->frameWidth();
    m_clientWidth = std::max(ClientWidth, m_panel0->minimumWidth() + StatusBarGap + OwnStateSize +
                                              nicknameWidth + StatusBarMargins);
    const int menuHeight = MainMenu1->sizeHint().height();
    resize(m_clientWidth, ClientHeight + menuHeight);
    setResizableFrame(false);
}

void TFrmMain::followCore()
{
    // What the main window shows of what the core hears: the nickname in
    // the status bar, the boxes for this user.
    Tncq* ncq1 = m_core.ncq1;
    connect(ncq1, &Tncq::OnStarted, this, m_app.guard([this] { ncq1Started(); }));
    connect(ncq1, &Tncq::OnNick, this,
            m_app.guard([this](const QString& OldNick, const QString& NewNick) {
                ncq1Nick(OldNick, NewNick);
            }));
    connect(&m_core, &Core::killed, this, [this] { ncq1Kill(); });
    connect(&m_core, &Core::busyReplyReceived, this,
            [this](const QString& Source, const QString& Reason) { ncq1Away(Source, Reason); });
    connect(&m_core, &Core::errorReceived, this,
            [this](const QString& Source, const QString& content) { ncq1Error(Source, content); });
    // A nickname taken without an announcement (the stored one, at start)
    // shows at once; an announced one when its announcement comes back.
    connect(&m_core.session(), &Session::nicknameChanged, this,
            [this](const QString&, bool announced) {
                if (!announced)
                    showOwnNickname();
            });
}

void TFrmMain::followOptions()
{
    const Options& options = m_app.options();
    connect(&options, &Options::alignedRightChanged, this,
            m_app.guard([this](bool aligned) { setAlignedRight(aligned); }));
    connect(&options, &Options::resizableFrameChanged, this,
            m_app.guard([this](bool resizable) { setResizableFrame(resizable); }));
    connect(&options, &Options::stayOnTopChanged, this,
            m_app.guard([this](bool onTop) { setStayOnTop(onTop); }));
    connect(&options, &Options::peerListStyleChanged, this,
            m_app.guard([this](bool listStyle) { setPeerListStyle(listStyle); }));
}

void TFrmMain::SharedResourcesCreated()
{
    SharedResources& shared = m_app.shared();
    const ImageList& pictures = shared.menuPictures();
    CmdOnline->setIcon(pictures.icon(0));
    CmdChatPublic->setIcon(pictures.icon(1));
    CmdClean->setIcon(pictures.icon(2));
    Minimize1->setIcon(pictures.icon(3));
    Options1->setIcon(pictures.icon(4));
    m_peerPopup = shared.peerMenu();
    LstNetwork->setStateImages(&shared.statePictures());
    // The own state's picture is one of the peer list's.
    showOwnState();
    const Session& session = m_app.session();
    connect(&session, &Session::onlineChanged, this, &TFrmMain::showOwnState);
    connect(&session, &Session::awayChosenChanged, this, &TFrmMain::showOwnState);
}

void TFrmMain::showOwnState()
{
    const Session& session = m_app.session();
    // Away counts whether or not the user is online: its join went out.
    const PeerState state = session.awayChosen() ? StateAway
                            : session.online()   ? StateOnline
                                                 : StateOffline;
    static const std::array<QString, 3> names = {QStringLiteral("You are offline"),
                                                 QStringLiteral("You are online"),
                                                 QStringLiteral("You are away")};
    m_ownState->setPixmap(m_app.shared().statePictures().icon(state).pixmap(OwnStateSize - 2));
    m_ownState->setToolTip(names[state]);
    m_ownState->setAccessibleName(names[state]);
}

const QList<TFrmChat*>& TFrmMain::ChatWindows() const
{
    return m_conversations->windows();
}

QString TFrmMain::statusPanelText(int panel) const
{
    return panel == 0 ? m_panel0->text() : m_panel1->text();
}

void TFrmMain::showOwnNickname()
{
    m_panel1->setText(m_core.ncq1->UserNick());
}

// --- placement ---------------------------------------------------------------

void TFrmMain::setAlignedRight(bool aligned)
{
    m_dock.setEdge(aligned ? EdgeDock::Edge::Right : EdgeDock::Edge::None);
    if (!aligned) {
        setResizableFrame(m_resizable);
        return;
    }
    applyPlacement();
}

void TFrmMain::setResizableFrame(bool resizable)
{
    m_resizable = resizable;
    const int menuHeight = MainMenu1->sizeHint().height();
    if (resizable || !isVisible()) {
        setMinimumSize(m_clientWidth, ClientHeight + menuHeight);
        setMaximumSize(MaximumWidth, QWIDGETSIZE_MAX);
    }
    if (!resizable)
        setFixedSize(size());
    applyPlacement();
}

void TFrmMain::setStayOnTop(bool onTop)
{
    // Changing a window's flags hides it; bring it back if it was shown.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void TFrmMain::applyPlacement()
{
    // A window manager frames the window only once it is shown; it is placed
    // again once the frame is known (the dock follows its moves).
    if (isVisible())
        m_dock.place();
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_dock.docked() && !m_placedOnce) {
        const QRect available = m_dock.screen()->availableGeometry();
        move(available.center() - rect().center());
    }
    m_placedOnce = true;
}

void TFrmMain::setVisible(bool visible)
{
    if (visible)
        m_dock.placeBeforeShowing();
    QMainWindow::setVisible(visible);
    // And docked again once it is on the screen: the showing itself may undo
    // a place given earlier, and the frame is known only now.
    if (visible)
        applyPlacement();
}

// --- closing -----------------------------------------------------------------

void TFrmMain::closeEvent(QCloseEvent* event)
{
    m_app.errors().run([this] { FormCloseQuery(); });
    event->accept();
    m_closed = true;
    m_app.mainWindowClosed();
}

void TFrmMain::FormCloseQuery()
{
    Tlumtrans& lumtrans = m_app.lumtrans();
    lumtrans.WinHandle = windowTitle();
    lumtrans.FadeOut(this, 255, 1, 5);
    hide();
    // A copy that cannot receive (another copy on this computer holds the
    // port) never answered for the user: the other copy still does, and its
    // user must not be seen leaving.
    if (m_core.ncq1->isListening())
        m_core.ncq1->SendQuit();
}

// --- activation --------------------------------------------------------------

void TFrmMain::ApplicationEvents1Activate()
{
    // Once closed, the window only waits for the program to end.
    if (m_closed)
        return;
    m_app.lumtrans().FadeIn(this, 255, 120, 5);
}

void TFrmMain::ApplicationEvents1Deactivate()
{
    if (m_closed)
        return;
    m_app.lumtrans().FadeOut(this, 255, 127, 5);
}

// --- the task list ----------------------------------------------------------

void TFrmMain::setListedInTaskList(bool listed)
{
    const Qt::WindowType type = listed ? Qt::Window : Qt::Tool;
    if (windowType() != type)
        setWindowFlags(withType(windowFlags(), type));
}

bool TFrmMain::listedInTaskList() const
{
    return windowType() == Qt::Window;
}

void TFrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (!(change->oldState() & Qt::WindowMinimized) || isMinimized() || !isVisible())
        return;
    // Brought back by the user, from the task list say: the windows minimised
    // with it come back too, or those without an entry there would be lost.
    // Looked at again once the window system's news has been read: while it
    // minimises the window, a window manager may set its two records of the
    // state one after the other, and Qt reports the window restored between
    // them.
    QMetaObject::invokeMethod(this, m_app.guard([this] {
        if (!isMinimized() && isVisible())
            m_app.restore();
    }),
                              Qt::QueuedConnection);
}

void TFrmMain::FormDestroy()
{
    m_destroying = true;
    m_conversations->destroyWindows();
}

// --- menu commands -----------------------------------------------------------

void TFrmMain::Exit1Click()
{
    close();
}

void TFrmMain::CmdMinimizeClick()
{
    m_app.minimize();
}

void TFrmMain::Computers1Click()
{
    PageControl1->setCurrentIndex(0);
}

void TFrmMain::PrivateChats1Click()
{
    PageControl1->setCurrentIndex(1);
}

void TFrmMain::ToolButton1Click()
{
    m_app.showOptions();
}

void TFrmMain::CmdOnlineClick()
{
    m_app.session().toggleOnline();
}

void TFrmMain::Away1Click()
{
    m_app.session().toggleAway();
}

void TFrmMain::TrayIcon1DblClick()
{
    m_app.restore();
}

void TFrmMain::CmdChatPublicClick()
{
    m_app.toggleBoard();
    update();
}

void TFrmMain::History1Click()
{
    m_app.showHistory(std::nullopt);
}

void TFrmMain::CmdCleanClick()
{
    m_core.peers().clear();
    m_core.ncq1->SendRaw(wire::probeText());
    // The answers wait in the socket until the list is ready again.
    CmdClean->setEnabled(false);
    m_app.platform().clock->pause(CleanUpPauseMs);
    CmdClean->setEnabled(true);
}

// --- the peer directory ------------------------------------------------------

void TFrmMain::ncq1Started()
{
    // The core has sent the first probe.
    showOwnNickname();
}

void TFrmMain::ncq1Nick(const QString&, const QString&)
{
    // The core renames the entry in every list; the status bar shows the
    // nickname in force, whoever's announcement this was.
    showOwnNickname();
}

void TFrmMain::ncq1Kill()
{
    m_app.platform().dialogs->messageBox(
        this, QStringLiteral("You have been terminated from the network."),
        QStringLiteral("Killed"));
    close();
}

void TFrmMain::LstNetworkInsert()
{
    const int n = m_core.peers().count();
    m_panel0->setText(n == 1 ? QStringLiteral("1 Computer")
                             : QString::number(n) + QStringLiteral(" Computers"));
}

void TFrmMain::LstNetworkChange()
{
    // A new selection counts as a change of the items for the board's user
    // list; it is made anew once somebody looks at it, however many items
    // changed meanwhile.
    if (m_destroying)
        return;
    m_core.boardUsers().itemsChanged();
}

void TFrmMain::LstNetworkCustomDrawItem(int row, QColor& color, QFont& font) const
{
    const PeerDirectory& peers = m_core.peers();
    if (peers.stateAt(row) == StateOnline)
        color = QColor(0, 255, 0);
    // The own nickname as the list keeps it, should it be a long one.
    if (peers.nickAt(row) == keptNickname(m_core.ncq1->UserNick())) {
        color = Qt::white;
        font.setBold(true);
    }
}

void TFrmMain::setPeerListStyle(bool listStyle)
{
    LstNetwork->setListStyle(listStyle);
    LstNetwork->setStateImages(listStyle ? &m_app.shared().statePictures() : nullptr);
}

// --- conversations and the board ---------------------------------------------

void TFrmMain::ncq1Away(const QString& Source, const QString& Reason)
{
    showPeerBox(Source + QStringLiteral(" (") + Reason + QStringLiteral(")"),
                QStringLiteral("user is busy!"));
}

void TFrmMain::ncq1Error(const QString& Source, const QString& content)
{
    showPeerBox(content, QStringLiteral("error - ") + Source);
}

void TFrmMain::showPeerBox(const QString& text, const QString& caption)
{
    // Each box waits in an event loop of its own, where the next busy reply or
    // error message opens the next box inside it. A peer that sends thousands
    // would nest them until the stack runs out; past a few open boxes the user
    // learns nothing more from another one. A box shows no more of a peer's
    // text than fits on a screen.
    //
    // The same reply again while its box is still open (a user who goes on
    // writing to a busy peer) brings that box forward instead of stacking
    // another copy of it.
    const QString shownText = cutText(text, limits::PeerBoxTextLength);
    const QString shownCaption = cutText(caption, limits::PeerBoxTextLength);
    const QString key = shownCaption + QChar(0) + shownText;
    if (m_openPeerBoxes.contains(key)) {
        bringOpenBoxForward(shownCaption, shownText);
        return;
    }
    if (m_openPeerBoxes.size() >= limits::PeerBoxes)
        return;
    m_openPeerBoxes << key;
    const auto closed = qScopeGuard([this, key] { m_openPeerBoxes.removeOne(key); });
    m_app.platform().dialogs->messageBox(this, shownText, shownCaption);
}

void TFrmMain::bringOpenBoxForward(const QString& caption, const QString& text)
{
    // Line breaks as the box shows them do not count.
    const auto plain = [](QString shown) {
        shown.remove(u'\r');
        shown.remove(u'\n');
        return shown;
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->isVisible() && box->windowTitle() == caption &&
            plain(box->text()) == plain(text)) {
            bringForwardWhenShown(*box);
            return;
        }
    }
}

void TFrmMain::LstNetworkDblClick()
{
    if (const std::optional<int> row = LstNetwork->selectedRow())
        m_core.conversations().openFromPeerList(*row);
}

void TFrmMain::LstChats8DblClick()
{
    const QModelIndexList selected = LstChats->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        m_core.conversations().openFromQueries(selected.first().data().toString());
}

} // namespace tolvex
