// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmMain.h"

#include "TolvexApp.h"
#include "conversations/FrmChat.h"
#include "conversations/FrmPublic.h"
#include "conversations/NotificationText.h"
#include "conversations/TranscriptLines.h"
#include "desktop/FrmStuff.h"
#include "desktop/ImageList.h"
#include "desktop/Looks.h"
#include "desktop/TrayIcon.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/HostInfo.h"
#include "platform/Notifier.h"
#include "settings/FrmOptions.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace tolvex {

namespace {

constexpr int CleanUpPauseMs = 500;
constexpr int ClientWidth = 152;
constexpr int ClientHeight = 154;
constexpr int MaximumWidth = 640 - (160 - ClientWidth); // the frame takes the rest
// Busy and error boxes open at once; see showPeerBox.
constexpr int MaxPeerBoxes = 10;

/// Peer list items sort by caption.
class PeerItem final : public QListWidgetItem {
public:
    PeerItem(const QString& caption, PeerState state) : QListWidgetItem(caption, nullptr, UserType)
    {
        setPeerState(this, state);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QListWidgetItem& other) const override
    {
        return nicknameSortsBefore(text(), other.text());
    }
};

/// Draws each peer item with its state picture and the colours the main
/// window decides for it, just before it is painted.
class PeerItemDelegate final : public QStyledItemDelegate {
public:
    PeerItemDelegate(const TFrmMain& main, QListWidget* list)
        : QStyledItemDelegate(list), m_main(main), m_list(list)
    {
    }
    const ImageList* images = nullptr;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QListWidgetItem* item = m_list->item(index.row());
        if (!item)
            return;
        if (images) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = images->icon(peerState(item));
            option->decorationSize = images->size();
        }
        QColor color = Qt::black;
        QFont font = m_list->font();
        m_main.LstNetworkCustomDrawItem(*item, color, font);
        option->font = font;
        option->palette.setColor(QPalette::Text, color);
    }

private:
    const TFrmMain& m_main;
    QListWidget* m_list;
};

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

QAction* addNamedAction(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* addSubmenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

QFrame* raisedPanel(const char* name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    return panel;
}

struct ListPage {
    QWidget* sheet;
    QFrame* panel;
    QListWidget* list;
};

/// A page of the page control: a raised panel filling it, and in the panel a
/// list in black on slate.
ListPage addListPage(QTabWidget* pages, const char* sheetName, const char* panelName,
                     const char* listName, const QString& caption, int fontPixels)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(sheetName));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    QFrame* panel = raisedPanel(panelName, sheet);
    sheetLayout->addWidget(panel);
    auto* list = new QListWidget(panel);
    list->setObjectName(QString::fromLatin1(listName));
    list->setFrameShape(QFrame::NoFrame);
    list->setFont(formFont(fontPixels));
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, windowsColor(colors::Slate));
    palette.setColor(QPalette::Text, Qt::black);
    list->setPalette(palette);
    list->setAutoFillBackground(true);
    panel->layout()->addWidget(list);
    pages->addTab(sheet, caption);
    return {sheet, panel, list};
}

} // namespace

TFrmMain::TFrmMain(TolvexApp& app) : QMainWindow(nullptr, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Tolvex"));
    setFont(formFont(11));

    buildMenu();
    buildPages();

    const Platform& platform = m_app.platform();
    ncq1 = new Tncq(this, platform.createTransport(),
                    {*platform.dialogs, *platform.host, *platform.clock});
    ncq1->setObjectName(QStringLiteral("ncq1"));
    TrayIcon1 =
        new TTrayIcon(this, platform.createTrayShell ? platform.createTrayShell() : nullptr);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->SetHint(QStringLiteral("Tolvex!"));
    TrayIcon1->SetShowHint(true);
    TrayIcon1->SetIconVisible(false);
    TrayIcon1->OnDblClick = [this](QObject*) { TrayIcon1DblClick(); };
    TrayIcon1->Loaded();
    attachHandlers();
    ncq1->Loaded();

    FormCreate();
}

TFrmMain::~TFrmMain()
{
    FormDestroy();
}

void TFrmMain::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    Standard1 = addSubmenu(this, "Standard1", QStringLiteral("S&tandard"));
    Options2 = addSubmenu(Standard1, "Options2", QStringLiteral("&Options"));
    Options1 = addNamedAction(Options2, "Options1", QStringLiteral("Options"));
    CmdClean = addNamedAction(Options2, "CmdClean", QStringLiteral("Clean up list"));
    Standard1->addMenu(Options2);
    Minimize1 = addNamedAction(Standard1, "Minimize1", QStringLiteral("Minimize"));
    Exit1 = addNamedAction(Standard1, "Exit1", QStringLiteral("Exit"));
    MainMenu1->addMenu(Standard1);

    Status1 = addSubmenu(this, "Status1", QStringLiteral("&Status"));
    view1 = addSubmenu(Status1, "view1", QStringLiteral("&View"));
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

    connect(Options1, &QAction::triggered, this, [this] { ToolButton1Click(); });
    connect(CmdClean, &QAction::triggered, this, [this] { CmdCleanClick(); });
    connect(Minimize1, &QAction::triggered, this, [this] { CmdMinimizeClick(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(CmdChatPublic, &QAction::triggered, this, [this] { CmdChatPublicClick(); });
    connect(Computers1, &QAction::triggered, this, [this] { Computers1Click(); });
    connect(PrivateChats1, &QAction::triggered, this, [this] { PrivateChats1Click(); });
    // A checkable action flips its own mark before it reports the click; the
    // handlers decide the mark themselves, so they start from the old one.
    connect(CmdOnline, &QAction::triggered, this, [this](bool checked) {
        CmdOnline->setChecked(!checked);
        CmdOnlineClick();
    });
    connect(Away1, &QAction::triggered, this, [this](bool checked) {
        Away1->setChecked(!checked);
        Away1Click();
    });
}

void TFrmMain::buildPages()
{
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->setExpanding(false);
    PageControl1->tabBar()->setFont(formFont(13));
    // Tabs drawn as flat buttons that light up under the mouse.
    PageControl1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { color: black; padding: 1px 5px; margin: 1px; border: 1px solid #8a96a8;"
        " border-radius: 2px; background: palette(button); }"
        "QTabBar::tab:selected { background: #c3ccd9; }"
        "QTabBar::tab:hover { background: #e2e8f0; }"));
    centralLayout->addWidget(PageControl1);

    const ListPage computers = addListPage(PageControl1, "TabSheet1", "Panel3", "LstNetwork",
                                           QStringLiteral("Computers"), 11);
    TabSheet1 = computers.sheet;
    Panel3 = computers.panel;
    LstNetwork = computers.list;
    LstNetwork->setSortingEnabled(true);
    LstNetwork->setSelectionMode(QAbstractItemView::SingleSelection);
    LstNetwork->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstNetwork->setContextMenuPolicy(Qt::CustomContextMenu);
    LstNetwork->setItemDelegate(new PeerItemDelegate(*this, LstNetwork));
    setPeerListStyle(true);

    const ListPage queries =
        addListPage(PageControl1, "TabSheet3", "Panel1", "LstChats", QStringLiteral("Queries"), 13);
    TabSheet3 = queries.sheet;
    Panel1 = queries.panel;
    LstChats = queries.list;
    LstChats->setUniformItemSizes(true);
    LstChats->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
    PageControl1->setCurrentIndex(0);

    setCentralWidget(central);

    StatComp = statusBar();
    StatComp->setObjectName(QStringLiteral("StatComp"));
    StatComp->setFixedHeight(19);
    StatComp->setSizeGripEnabled(false);
    m_panel0 = new QLabel(QStringLiteral("9000 Computers"), StatComp);
    m_panel0->setObjectName(QStringLiteral("StatCompPanel0"));
    // 85 wide, or wider where the desktop's face needs more for the count.
    m_panel0->setMinimumWidth(85);
    m_panel1 = new QLabel(StatComp);
    m_panel1->setObjectName(QStringLiteral("StatCompPanel1"));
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
    StatComp->addWidget(m_panel1, 1);

    // The list reports insertions and changes of its items (caption, state,
    // selection); removals do not count.
    connect(LstNetwork->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        LstNetworkInsert();
        LstNetworkChange();
    });
    connect(LstNetwork->model(), &QAbstractItemModel::dataChanged, this,
            [this] { LstNetworkChange(); });
    connect(LstNetwork, &QListWidget::itemSelectionChanged, this, [this] { LstNetworkChange(); });
    connect(LstNetwork, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_peerPopup)
            m_peerPopup->popup(LstNetwork->viewport()->mapToGlobal(at));
    });
    LstNetwork->viewport()->installEventFilter(
        new DoubleClickFilter(LstNetwork, [this] { LstNetworkDblClick(); }));
    LstChats->viewport()->installEventFilter(
        new DoubleClickFilter(LstChats, [this] { LstChats8DblClick(); }));

    const int menuHeight = MainMenu1->sizeHint().height();
    resize(ClientWidth, ClientHeight + menuHeight);
    setResizableFrame(false);
}

void TFrmMain::attachHandlers()
{
    ncq1->OnStarted = [this] { ncq1Started(); };
    ncq1->OnProbe = [this](QString Source) { ncq1Probe(Source); };
    ncq1->OnJoin = [this](QString status, QString Source) { ncq1Join(status, Source); };
    ncq1->OnQuit = [this](QString Source) { ncq1Quit(Source); };
    ncq1->OnSetAway = [this](QString Source) { ncq1SetAway(Source); };
    ncq1->OnNick = [this](QString OldNick, QString NewNick) { ncq1Nick(OldNick, NewNick); };
    ncq1->OnKill = [this](QString Destination) { ncq1Kill(Destination); };
    ncq1->OnMessage = [this](QString Source, QString Destination, QString content) {
        ncq1Message(Source, Destination, content);
    };
    ncq1->OnAway = [this](QString Source, QString destination, QString Reason) {
        ncq1Away(Source, destination, Reason);
    };
    ncq1->OnError = [this](QString Source, QString Destination, QString content) {
        ncq1Error(Source, Destination, content);
    };
    ncq1->OnPublic = [this](QString Source, QString PrivMessage) {
        ncq1Public(Source, PrivMessage);
    };
}

void TFrmMain::FormCreate()
{
    TrayIcon1->SetIcon(QIcon(QStringLiteral(":/pictures/tolvex.png")));
    TrayIcon1->SetIconVisible(true);
    ChatWindows.clear();
}

void TFrmMain::SharedResourcesCreated()
{
    TFrmStuff* stuff = m_app.FrmStuff;
    const ImageList& pictures = stuff->ImageList2;
    CmdOnline->setIcon(pictures.icon(0));
    CmdChatPublic->setIcon(pictures.icon(1));
    CmdClean->setIcon(pictures.icon(2));
    Minimize1->setIcon(pictures.icon(3));
    Options1->setIcon(pictures.icon(4));
    m_peerPopup = stuff->PopupMenu1;
    TrayIcon1->SetPopupMenu(stuff->traypopup);
    setPeerStateImages(&stuff->ImgNcq);
}

QString TFrmMain::statusPanelText(int panel) const
{
    return panel == 0 ? m_panel0->text() : m_panel1->text();
}

void TFrmMain::setAlignedRight(bool aligned)
{
    m_alignedRight = aligned;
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
        setMinimumSize(ClientWidth, ClientHeight + menuHeight);
        setMaximumSize(MaximumWidth, QWIDGETSIZE_MAX);
    }
    if (!resizable)
        setFixedSize(size());
    applyPlacement();
}

void TFrmMain::applyPlacement()
{
    if (!m_alignedRight || !isVisible())
        return;
    const QRect available = screen()->availableGeometry();
    // The frame the window system puts around the window counts as part of
    // it. A window manager adds its frame only after the window is shown; the
    // window is then placed again once the frame is known (see moveEvent).
    m_placedFrame = frameAround();
    const int width = geometry().width();
    const int height = available.height() - (m_placedFrame.top() + m_placedFrame.bottom());
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(width, height);
    if (!m_resizable)
        setFixedSize(width, height);
    const QPoint place(available.right() + 1 -
                           (width + m_placedFrame.left() + m_placedFrame.right()),
                       available.top());
    move(place);
    // Asked of the window system by its frame as well, so that a window
    // manager that has not framed it yet puts its frame there, not the inside
    // with the frame above the screen.
    windowHandle()->setFramePosition(place);
}

void TFrmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (m_alignedRight && frameAround() != m_placedFrame)
        applyPlacement();
}

QMargins TFrmMain::frameAround() const
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_alignedRight && !m_placedOnce) {
        const QRect available = screen()->availableGeometry();
        move(available.center() - rect().center());
    }
    m_placedOnce = true;
}

void TFrmMain::setVisible(bool visible)
{
    QMainWindow::setVisible(visible);
    // Docked once it is on the screen: placing it earlier would be undone by
    // the showing itself.
    if (visible)
        applyPlacement();
}

void TFrmMain::showOwnNickname()
{
    m_panel1->setText(ncq1->UserNick());
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    FormCloseQuery();
    event->accept();
    Q_EMIT m_app.finished();
}

void TFrmMain::FormCloseQuery()
{
    hide();
    ncq1->SendQuit();
}

void TFrmMain::FormDestroy()
{
    Destroying = true;
    const QList<TFrmChat*> windows = ChatWindows;
    ChatWindows.clear();
    for (TFrmChat* window : windows)
        delete window;
}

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
    m_app.FrmOptions->ShowModal();
}

void TFrmMain::CmdOnlineClick()
{
    const bool goOnline = !CmdOnline->isChecked();
    if (goOnline)
        ncq1->SendJoin(0);
    else
        ncq1->SendQuit();
    CmdOnline->setChecked(goOnline);
    if (m_app.FrmStuff)
        m_app.FrmStuff->Online1->setChecked(goOnline);
}

void TFrmMain::Away1Click()
{
    const bool goAway = !Away1->isChecked();
    QAction* trayOnline = m_app.FrmStuff ? m_app.FrmStuff->Online1 : nullptr;
    if (goAway) {
        ncq1->SetAway(true);
        CmdOnline->setVisible(false);
        if (trayOnline)
            trayOnline->setVisible(false);
        Away1->setChecked(true);
    } else {
        CmdOnline->setVisible(true);
        if (trayOnline)
            trayOnline->setVisible(true);
        ncq1->SetAway(false);
        Away1->setChecked(false);
    }
}

void TFrmMain::TrayIcon1DblClick()
{
    m_app.restore();
}

void TFrmMain::CmdChatPublicClick()
{
    TFrmPublic* board = m_app.FrmPublic;
    if (!board)
        return;
    board->setVisible(!board->isVisible());
    update();
}

void TFrmMain::CmdCleanClick()
{
    LstNetwork->clear();
    ncq1->SendRaw(wire::probeText());
    // The answers wait in the socket until the list is ready again.
    CmdClean->setEnabled(false);
    m_app.platform().clock->pause(CleanUpPauseMs);
    CmdClean->setEnabled(true);
}

// --- the peer directory ----------------------------------------------------

void TFrmMain::ncq1Started()
{
    ncq1->SendRaw(wire::probeText());
    showOwnNickname();
}

void TFrmMain::ncq1Probe(const QString&)
{
    if (CmdOnline->isChecked())
        ncq1->SendJoin(ncq1->UserAway() ? 1 : 0);
}

void TFrmMain::ncq1Join(const QString& status, const QString& Source)
{
    const PeerState state = status == QLatin1String("1") ? StateAway : StateOnline;
    for (int i = 0; i < LstNetwork->count(); ++i) {
        QListWidgetItem* item = LstNetwork->item(i);
        if (!wire::equalsIgnoringAsciiCase(item->text(), Source))
            continue;
        if (peerState(item) != StateUnread)
            setPeerState(item, state);
        return;
    }
    LstNetwork->addItem(new PeerItem(Source, state));
}

void TFrmMain::ncq1Quit(const QString& Source)
{
    for (int i = 0; i < LstNetwork->count(); ++i) {
        QListWidgetItem* item = LstNetwork->item(i);
        if (item->text() != Source)
            continue;
        if (peerState(item) == StateUnread)
            return;
        setPeerState(item, StateOffline);
    }
}

void TFrmMain::ncq1SetAway(const QString& Source)
{
    // Someone else declares this user away: the flag changes, the menus do not.
    if (Source == ncq1->UserNick())
        ncq1->SetUserAway(true);
    for (int i = 0; i < LstNetwork->count(); ++i) {
        QListWidgetItem* item = LstNetwork->item(i);
        if (wire::equalsIgnoringAsciiCase(item->text(), Source))
            setPeerState(item, StateAway);
    }
}

void TFrmMain::ncq1Nick(const QString& OldNick, const QString& NewNick)
{
    showOwnNickname();
    // Renaming re-sorts the list, so collect the items first.
    QList<QListWidgetItem*> renamed;
    for (int i = 0; i < LstNetwork->count(); ++i) {
        if (LstNetwork->item(i)->text() == OldNick)
            renamed << LstNetwork->item(i);
    }
    for (QListWidgetItem* item : std::as_const(renamed))
        item->setText(NewNick);

    for (TFrmChat* window : std::as_const(ChatWindows)) {
        if (!wire::nicknamesMatch(window->PeerNick, OldNick))
            continue;
        window->appendLine(transcript::handleChanged(OldNick, NewNick));
        window->setWindowTitle(QStringLiteral("Private - ") + NewNick);
        window->PeerNick = NewNick;
    }

    for (int i = 0; i < LstChats->count(); ++i) {
        if (LstChats->item(i)->text() == OldNick)
            LstChats->item(i)->setText(NewNick);
    }
}

void TFrmMain::ncq1Kill(const QString& Destination)
{
    // While the "Killed" box waits, further kills arrive in its event loop;
    // the copy is leaving already, and a flood of them must not stack boxes.
    if (Destination != ncq1->UserNick() || m_beingKilled)
        return;
    m_beingKilled = true;
    ncq1->SendQuit();
    m_app.platform().dialogs->messageBox(
        this, QStringLiteral("You have been terminated from the network."),
        QStringLiteral("Killed"));
    close();
}

void TFrmMain::LstNetworkInsert()
{
    const int n = LstNetwork->count();
    m_panel0->setText(n == 1 ? QStringLiteral("1 Computer")
                             : QString::number(n) + QStringLiteral(" Computers"));
}

void TFrmMain::LstNetworkChange()
{
    if (Destroying || !m_app.FrmPublic)
        return;
    QListWidget* users = m_app.FrmPublic->lstusers;
    users->clear();
    for (int i = 0; i < LstNetwork->count(); ++i) {
        const QListWidgetItem* item = LstNetwork->item(i);
        if (peerState(item) != StateOffline)
            users->addItem(item->text());
    }
}

void TFrmMain::LstNetworkCustomDrawItem(const QListWidgetItem& item, QColor& color,
                                        QFont& font) const
{
    if (peerState(&item) == StateOnline)
        color = QColor(0, 255, 0);
    if (item.text() == ncq1->UserNick()) {
        color = Qt::white;
        font.setBold(true);
    }
}

void TFrmMain::setPeerStateImages(const ImageList* images)
{
    auto* delegate = static_cast<PeerItemDelegate*>(LstNetwork->itemDelegate());
    delegate->images = images;
    LstNetwork->setIconSize(images ? images->size() : QSize());
    LstNetwork->doItemsLayout();
    LstNetwork->viewport()->update();
}

void TFrmMain::setPeerListStyle(bool listStyle)
{
    // List style: captions in columns, filled top to bottom; small icons:
    // rows, filled left to right. Both wrap and rearrange when resized.
    LstNetwork->setViewMode(QListView::ListMode);
    LstNetwork->setFlow(listStyle ? QListView::TopToBottom : QListView::LeftToRight);
    LstNetwork->setWrapping(true);
    LstNetwork->setResizeMode(QListView::Adjust);
    LstNetwork->viewport()->update();
}

// --- conversations and the board -------------------------------------------

void TFrmMain::ncq1Message(const QString& Source, const QString& Destination,
                           const QString& content)
{
    if (!wire::nicknamesMatch(Destination, ncq1->UserNick()))
        return;
    // The partner learns at once that nobody is reading, open window or not.
    if (ncq1->UserAway())
        ncq1->SendAway(Source, m_app.FrmOptions->txtbusy->text());

    const QString line = transcript::message(Source, content);
    for (TFrmChat* window : std::as_const(ChatWindows)) {
        if (!wire::nicknamesMatch(window->PeerNick, Source))
            continue;
        window->appendLine(line);
        if (window->isVisible())
            return;
        markUnread(Source);
        notifyHiddenMessage(Source, content);
        return;
    }

    // A new partner: the window waits hidden; the unread mark and the query
    // list tell the user it is there.
    TFrmChat* window = createChatWindow(Source);
    window->appendLine(line);
    addQueryEntry(Source);
    markUnread(Source);
    notifyHiddenMessage(Source, content);
}

void TFrmMain::ncq1Away(const QString& Source, const QString& destination, const QString& Reason)
{
    if (destination != ncq1->UserNick())
        return;
    showPeerBox(Source + QStringLiteral(" (") + Reason + QStringLiteral(")"),
                QStringLiteral("user is busy!"));
}

void TFrmMain::ncq1Error(const QString& Source, const QString& Destination, const QString& content)
{
    if (Destination != ncq1->UserNick())
        return;
    showPeerBox(content, QStringLiteral("error - ") + Source);
}

void TFrmMain::showPeerBox(const QString& text, const QString& caption)
{
    // Each box waits in an event loop of its own, where the next busy reply or
    // error message opens the next box inside it. A peer that sends thousands
    // would nest them until the stack runs out; past a few open boxes the user
    // learns nothing more from another one.
    if (m_peerBoxesOpen >= MaxPeerBoxes)
        return;
    ++m_peerBoxesOpen;
    const auto closed = qScopeGuard([this] { --m_peerBoxesOpen; });
    m_app.platform().dialogs->messageBox(this, text, caption);
}

void TFrmMain::ncq1Public(const QString& Source, const QString& PrivMessage)
{
    if (m_app.FrmPublic)
        m_app.FrmPublic->appendLine(transcript::message(Source, PrivMessage));
}

void TFrmMain::LstNetworkDblClick()
{
    const QList<QListWidgetItem*> selected = LstNetwork->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.first();
    const QString N = item->text();
    try {
        for (TFrmChat* window : std::as_const(ChatWindows)) {
            if (!wire::nicknamesMatch(window->PeerNick, N))
                continue;
            setPeerState(item, StateOnline);
            showChatWindow(window);
            return;
        }
        showChatWindow(createChatWindow(N));
    } catch (const std::exception&) {
        // Whatever went wrong, the partner still gets a place in the query list.
    }
    addQueryEntry(N);
}

void TFrmMain::LstChats8DblClick()
{
    const QList<QListWidgetItem*> selected = LstChats->selectedItems();
    if (selected.isEmpty())
        return;
    const QString N = selected.first()->text();
    for (TFrmChat* window : std::as_const(ChatWindows)) {
        if (wire::nicknamesMatch(window->PeerNick, N))
            showChatWindow(window);
    }
}

TFrmChat* TFrmMain::createChatWindow(const QString& nick)
{
    auto* window = new TFrmChat(m_app, this);
    ChatWindows.append(window);
    window->PeerNick = nick;
    window->setWindowTitle(QStringLiteral("Private - ") + nick);
    // Named after its native window, which this creates; nothing looks a
    // window up by this name.
    window->setObjectName(QStringLiteral("query") +
                          QString::number(static_cast<std::uint32_t>(window->winId())));
    return window;
}

void TFrmMain::showChatWindow(TFrmChat* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void TFrmMain::addQueryEntry(const QString& nick)
{
    // Kept sorted as entries come in; a renamed entry keeps its place.
    int row = 0;
    while (row < LstChats->count() && !nicknameSortsBefore(nick, LstChats->item(row)->text()))
        ++row;
    LstChats->insertItem(row, nick);
}

void TFrmMain::markUnread(const QString& nick)
{
    for (int i = 0; i < LstNetwork->count(); ++i) {
        QListWidgetItem* item = LstNetwork->item(i);
        if (wire::equalsIgnoringAsciiCase(item->text(), nick))
            setPeerState(item, StateUnread);
    }
}

void TFrmMain::notifyHiddenMessage(const QString& Source, const QString& content)
{
    // A hidden window says nothing by itself; the desktop tells the user,
    // where it has a notification service.
    Notifier* notifier = m_app.platform().notifier;
    if (!notifier)
        return;
    const NotificationText text = privateMessageNotification(Source, content);
    notifier->notify(text.summary, text.body);
}

} // namespace tolvex
