// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmPublic.h"

#include "FormHost.h"
#include "Looks.h"
#include "PlainListView.h"
#include "SharedDialogs.h"
#include "SharedResources.h"
#include "TrackBar.h"
#include "TranscriptView.h"
#include "core/BoardUserList.h"
#include "core/Core.h"
#include "core/Session.h"
#include "lumtrans.h"
#include "messaging/BaseNcq.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/desktop/TopLevelWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace tolvex {

namespace {

constexpr int MinimumWidth = 340;
constexpr int MinimumHeight = 122;
constexpr int ToolBarHeight = 25;
constexpr QSize ButtonSize(55, 21);
constexpr int SeparatorWidth = 8;
constexpr int AlignBoxWidth = 145;
constexpr int OnTopWidth = 54;
constexpr int SliderWidth = 150;
constexpr int SliderMinimum = 50;
constexpr int SliderMaximum = 254;
constexpr int InputHeight = 16;
constexpr int UserListWidth = 121;
constexpr int UserListItemHeight = 13;
constexpr int FloodHaltMs = 120000;
/// How long the board waits after a player command before reading the title.
constexpr int PlayerSettleMs = 30;

const QColor Navy = windowsColor(colors::Navy);

// The placement box's entries, in the order whose index the width lock reads.
const QString AlignTop = QStringLiteral("top");
const QString AlignBottom = QStringLiteral("bottom");
const QString AlignFloating = QStringLiteral("Floating");
const QString AlignFullScreen = QStringLiteral("Fullscreen + on top");

constexpr Qt::WindowFlags SizeableToolFrame = Qt::Tool;

QToolButton* addButton(QToolBar* bar, const char* name, const QString& caption)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFixedSize(ButtonSize);
    bar->addWidget(button);
    return button;
}

} // namespace

TFrmPublic::TFrmPublic(FormHost& app)
    : QWidget(nullptr, SizeableToolFrame), m_app(app), m_dock(*this)
{
    setObjectName(QStringLiteral("FrmPublic"));
    setWindowTitle(QStringLiteral("Public news board"));
    setFont(formFont(11));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(MinimumWidth, MinimumHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    buildPanel();
    // The window manager puts its frame around the board after it is shown
    // and changes it with the window state: the locked width follows it on
    // every move, before a docked board dragged away goes back to its edge.
    m_dock.setBeforeFollowing([this] { applyWidthLock(); });
    // Placed in a work area of another width (a main window docked beside
    // it, or gone), a board with a locked width takes the new one.
    m_dock.setResizer([this](const QSize& size) {
        if (widthLocked() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
            size.width() != width()) {
            setMinimumWidth(std::min(size.width(), minimumWidth()));
            setMaximumWidth(std::max(size.width(), maximumWidth()));
            resize(size);
            applyWidthLock();
            return;
        }
        resize(size);
    });
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1, 1);

    m_inputLine = std::make_unique<InputLine<PublicLineRules>>(
        m_app, *txtsend, *txtpublic, *this, "FloodTime", FloodHaltMs,
        LineOutcomes::Window{[this](const QString& line) { m_app.core().ncq1->SendPublic(line); },
                             {},
                             {},
                             [] { return history::Conversation::board(); }});
    FloodTime = m_inputLine->floodTimer();
    connect(FloodTime, &QTimer::timeout, this, m_app.guard([this] { FloodTimeTimer(); }));

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    Clear = new QAction(QStringLiteral("Clear"), ActionList1);
    Clear->setObjectName(QStringLiteral("Clear"));
    Clear->setShortcut(QKeySequence(Qt::Key_F1));
    Clear->setShortcutContext(Qt::WindowShortcut);
    addAction(Clear);
    Font = new QAction(QStringLiteral("Font"), ActionList1);
    Font->setObjectName(QStringLiteral("Font"));
    addAction(Font);
    History = new QAction(QStringLiteral("&History..."), ActionList1);
    History->setObjectName(QStringLiteral("History"));
    History->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    History->setShortcutContext(Qt::WindowShortcut);
    addAction(History);
    connect(Clear, &QAction::triggered, this, m_app.guard([this] { ClearExecute(); }));
    connect(Font, &QAction::triggered, this, m_app.guard([this] { FontExecute(); }));
    connect(History, &QAction::triggered, this, m_app.guard([this] { HistoryExecute(); }));
    txtpublic->addToContextMenu(History);

    FormCreate();
}

TFrmPublic::~TFrmPublic() = default;

void TFrmPublic::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { border: none; background: transparent; }"
                                           "QToolBar::separator { width: %1px; }")
                                .arg(SeparatorWidth));
    QPalette navyText = ToolBar1->palette();
    navyText.setColor(QPalette::ButtonText, Navy);
    navyText.setColor(QPalette::WindowText, Navy);
    ToolBar1->setPalette(navyText);
    ToolBar1->setFont(formFont(11));

    ToolButton2 = addButton(ToolBar1, "ToolButton2", QStringLiteral("&Clear"));
    ToolButton1 = addButton(ToolBar1, "ToolButton1", QStringLiteral("&Fonts"));
    ToolButton4 = addNamedSeparator(ToolBar1, "ToolButton4");

    cmbalign = new QComboBox(ToolBar1);
    cmbalign->setObjectName(QStringLiteral("cmbalign"));
    cmbalign->setEditable(false);
    cmbalign->setFixedWidth(AlignBoxWidth);
    cmbalign->addItems({AlignTop, AlignBottom, AlignFloating, AlignFullScreen, QString()});
    cmbalign->setCurrentIndex(-1);
    QPalette alignColours = cmbalign->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        alignColours.setColor(role, windowsColor(colors::DeepSlate));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        alignColours.setColor(role, windowsColor(colors::MistSlate));
    cmbalign->setPalette(alignColours);
    ToolBar1->addWidget(cmbalign);
    ToolButton3 = addNamedSeparator(ToolBar1, "ToolButton3");

    chkontop = new QCheckBox(QStringLiteral("On top"), ToolBar1);
    chkontop->setObjectName(QStringLiteral("chkontop"));
    // Never so narrow that the desktop's font cuts the caption.
    chkontop->setFixedWidth(qMax(OnTopWidth, chkontop->sizeHint().width()));
    chkontop->setChecked(false);
    ToolBar1->addWidget(chkontop);
    ToolButton6 = addNamedSeparator(ToolBar1, "ToolButton6");

    // The media player's buttons.
    ToolButton5 = addButton(ToolBar1, "ToolButton5", QStringLiteral("&Play"));
    ToolButton7 = addButton(ToolBar1, "ToolButton7", QStringLiteral("&Stop"));
    ToolButton8 = addButton(ToolBar1, "ToolButton8", QStringLiteral("&Prev"));
    ToolButton9 = addButton(ToolBar1, "ToolButton9", QStringLiteral("&Next"));
    ToolButton10 = addButton(ToolBar1, "ToolButton10", QStringLiteral("&Describe"));
    ToolButton11 = addNamedSeparator(ToolBar1, "ToolButton11");

    TrackBar1 = new TrackBar(Qt::Horizontal, ToolBar1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setFixedWidth(SliderWidth);
    TrackBar1->setRange(SliderMinimum, SliderMaximum);
    TrackBar1->setValue(SliderMaximum);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    TrackBar1->setSliderVisible(false);
    ToolBar1->addWidget(TrackBar1);

    connect(ToolButton2, &QToolButton::clicked, this, m_app.guard([this] { ToolButton2Click(); }));
    connect(ToolButton1, &QToolButton::clicked, this, m_app.guard([this] { ToolButton1Click(); }));
    // A choice of the user's, even of the entry already shown; setting the
    // entry from code places nothing.
    connect(cmbalign, &QComboBox::activated, this, m_app.guard([this] { cmbalignChange(); }));
    connect(chkontop, &QCheckBox::toggled, this, m_app.guard([this] { chkontopClick(); }));
    connect(TrackBar1, &QSlider::valueChanged, this, m_app.guard([this] { TrackBar1Change(); }));
    connect(ToolButton5, &QToolButton::clicked, this, m_app.guard([this] { ToolButton5Click(); }));
    connect(ToolButton7, &QToolButton::clicked, this, m_app.guard([this] { ToolButton7Click(); }));
    connect(ToolButton8, &QToolButton::clicked, this, m_app.guard([this] { ToolButton8Click(); }));
    connect(ToolButton9, &QToolButton::clicked, this, m_app.guard([this] { ToolButton9Click(); }));
    connect(ToolButton10, &QToolButton::clicked, this,
            m_app.guard([this] { ToolButton10Click(); }));
}

void TFrmPublic::buildPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);

    txtpublic = new TranscriptView(windowsColor(colors::Slate), Panel1);
    txtpublic->setObjectName(QStringLiteral("txtpublic"));
    txtpublic->setFont(formFont(11));
    txtpublic->installEventFilter(this);
    connect(txtpublic, &QPlainTextEdit::textChanged, this,
            m_app.guard([this] { txtpublicChange(); }));

    lstusers = named(new PlainListView(UserListItemHeight, Panel1), "lstusers");
    lstusers->setModel(&m_app.core().boardUsers());
    lstusers->setFont(formFont(11));
    lstusers->setFixedWidth(UserListWidth);
    lstusers->setFrameShape(QFrame::NoFrame);
    paintTextArea(lstusers, windowsColor(colors::DarkSlate));

    txtsend = new QLineEdit(Panel1);
    txtsend->setObjectName(QStringLiteral("txtsend"));
    txtsend->setFont(formFont(11));
    txtsend->setFrame(false);
    txtsend->setFixedHeight(InputHeight);
    paintTextArea(txtsend, windowsColor(colors::PaleSlate));
    txtsend->installEventFilter(this);
}

void TFrmPublic::FormCreate()
{
    TrackBar1->setSliderVisible(translucencySupported(m_app.platform().systemVersion));

    // The board fills the panel left of the user list; the input line runs
    // under both.
    auto* layout = new QGridLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(txtpublic, 0, 0);
    layout->addWidget(lstusers, 0, 1);
    layout->addWidget(txtsend, 1, 0, 1, 2);

    resize(m_dock.screen()->geometry().width(), height());
    dockTo(Dock::Top);

    // Every public line on the subnet.
    connect(&m_app.core(), &Core::publicLineReceived, this, &TFrmPublic::appendLine);
}

void TFrmPublic::appendLine(const QString& line)
{
    txtpublic->appendLine(line);
}

bool TFrmPublic::widthLocked() const
{
    return cmbalign->currentIndex() < 2 && m_dock.docked();
}

void TFrmPublic::dockTo(Dock edge)
{
    m_dock.setEdge(edge);
    applyWidthLock();
    m_dock.place();
}

void TFrmPublic::applyWidthLock()
{
    // A docked board with no placement chosen yet, "top" or "bottom" is as
    // wide as the work area it stands in (the screen less the panels and a
    // docked main window), frame included; the window system is told so, so
    // that the user cannot drag it narrower or wider. Not while it is
    // maximised: a window manager would take the width asked of the large
    // board for the size to give back when it is restored.
    if (widthLocked() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QMargins frame = m_dock.frame();
        const int width = m_dock.workArea().width() - (frame.left() + frame.right());
        setMinimumWidth(width);
        setMaximumWidth(width);
    } else {
        setMinimumWidth(MinimumWidth);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TFrmPublic::changeWindowFlags(Qt::WindowFlags flags)
{
    if (flags == windowFlags())
        return;
    // A shown board keeps its native window and tells the window manager of
    // the new frame and stacking. A new native window would have to win its
    // maximised state and "On top" back in a race with the window manager,
    // which it does not always do.
    QWindow* window = windowHandle();
    if (isVisible() && window) {
        overrideWindowFlags(flags);
        window->setFlags(flags);
        return;
    }
    setWindowFlags(flags);
}

const std::array<QString, PublicLineRules::Slots>& TFrmPublic::RecentLines() const
{
    return m_inputLine->recent().RecentLines();
}

int TFrmPublic::RecentCount() const
{
    return m_inputLine->recent().RecentCount();
}

void TFrmPublic::TxtSendKeyPress()
{
    m_inputLine->enter(txtsend->text(), m_app.session().nickname());
}

void TFrmPublic::FloodTimeTimer()
{
    m_inputLine->haltEnded();
}

void TFrmPublic::ToolButton2Click()
{
    ClearExecute();
}

void TFrmPublic::ClearExecute()
{
    txtpublic->clear();
}

void TFrmPublic::ToolButton1Click()
{
    FontExecute();
}

void TFrmPublic::FontExecute()
{
    // The board only; the input line keeps its font. Whatever the user
    // answers, the dialog's font is the one to use.
    TFontDialog& dialog = m_app.shared().fontDialog();
    dialog.Execute(this);
    txtpublic->setFont(dialog.Font);
}

void TFrmPublic::HistoryExecute()
{
    m_app.showHistory(history::Conversation::board());
}

void TFrmPublic::cmbalignChange()
{
    const QString T = cmbalign->currentText();
    if (T == AlignTop)
        dockTo(Dock::Top);
    if (T.isEmpty())
        dockTo(Dock::Top);
    if (T == AlignBottom)
        dockTo(Dock::Bottom);
    if (T == AlignFloating)
        dockTo(Dock::None);
    if (T == AlignFullScreen) {
        const bool wasMaximized = windowState() & Qt::WindowMaximized;
        if (!wasMaximized)
            m_geometryBeforeFullScreen = geometry();
        applyWidthLock();
        changeWindowFlags(SizeableToolFrame | Qt::FramelessWindowHint |
                          (windowFlags() & Qt::WindowStaysOnTopHint));
        // Where no window manager maximises windows, the board covers the
        // work area all the same. A window manager is left to do it alone:
        // it keeps the size and place the board had, to give them back when
        // the board is restored.
        if (!wasMaximized && !m_app.platform().windows->managed())
            setGeometry(m_dock.screen()->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
        chkontop->setChecked(true);
    } else {
        changeWindowFlags(SizeableToolFrame | (windowFlags() & Qt::WindowStaysOnTopHint));
    }
}

void TFrmPublic::chkontopClick()
{
    changeWindowFlags(chkontop->isChecked() ? windowFlags() | Qt::WindowStaysOnTopHint
                                            : windowFlags() & ~Qt::WindowStaysOnTopHint);
}

void TFrmPublic::txtpublicChange()
{
    txtpublic->postScroll();
    // The caption follows the media player as lines arrive.
    m_app.shared().UpdateNowPlaying();
}

void TFrmPublic::txtpublicKeyPress()
{
    txtsend->setFocus();
}

void TFrmPublic::FormResize()
{
    update();
}

void TFrmPublic::FormCloseQuery()
{
    // The close goes ahead after the fade and hides the board.
    m_app.lumtrans().FadeOut(this, 255, 0, 10);
}

void TFrmPublic::TrackBar1Change()
{
    m_app.lumtrans().SetAlpha(this, static_cast<std::uint8_t>(TrackBar1->value()));
}

void TFrmPublic::playerButtonClick(SharedResources::PlayerCommand command)
{
    SharedResources& shared = m_app.shared();
    shared.playerAction(command)->trigger();
    // The player needs a moment to change its title.
    m_app.platform().clock->pause(PlayerSettleMs);
    shared.UpdateNowPlaying();
    ToolButton10->setEnabled(true);
}

void TFrmPublic::ToolButton5Click()
{
    playerButtonClick(SharedResources::PlayerCommand::Play);
}

void TFrmPublic::ToolButton7Click()
{
    playerButtonClick(SharedResources::PlayerCommand::Stop);
}

void TFrmPublic::ToolButton8Click()
{
    playerButtonClick(SharedResources::PlayerCommand::Previous);
}

void TFrmPublic::ToolButton9Click()
{
    playerButtonClick(SharedResources::PlayerCommand::Next);
}

void TFrmPublic::ToolButton10Click()
{
    SharedResources& shared = m_app.shared();
    shared.UpdateNowPlaying();
    // Straight to the network, past the board's flood test; the button itself
    // allows one announcement per player command.
    m_app.session().messaging().SendPublic(QStringLiteral("I am now listening to: ") +
                                           shared.nowPlaying());
    ToolButton10->setEnabled(false);
}

bool TFrmPublic::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == txtsend && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        m_app.errors().run([this] { TxtSendKeyPress(); });
        return true;
    }
    // A character typed on the board belongs in the input line; it is not
    // carried over. Keys with Ctrl, Alt or Meta (copying, shortcuts) and
    // moving the focus keep their meaning.
    const Qt::KeyboardModifiers commandKeys =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (watched == txtpublic && !key->text().isEmpty() && !(key->modifiers() & commandKeys) &&
        key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
        m_app.errors().run([this] { txtpublicKeyPress(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmPublic::closeEvent(QCloseEvent* event)
{
    m_app.errors().run([this] { FormCloseQuery(); });
    // Accepted without Qt::WA_DeleteOnClose: the board hides and lives on.
    event->accept();
}

void TFrmPublic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_app.errors().run([this] { FormResize(); });
}

void TFrmPublic::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The event's old state is not to be trusted: the window system reports
    // the board's state anew after its frame changed, and Qt then takes the
    // new state for the old one. The board keeps its own.
    const bool wasLarge =
        std::exchange(m_large, bool(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    if (!wasLarge && m_large) {
        // Maximised by the window manager (its title bar, say) rather than
        // through the placement box: a docked board keeps the height it was
        // placed with, to take it back when restored.
        if (!m_geometryBeforeFullScreen.isValid() && m_dock.docked())
            m_heightBeforeLarge = m_dock.placedSize().height();
        return;
    }
    if (!wasLarge || m_large)
        return;
    // Restored by the user. The window system knows only the work area the
    // board was given for full screen; it takes back the size it had before,
    // and a docked board goes back to its edge.
    const QRect before = std::exchange(m_geometryBeforeFullScreen, QRect());
    const int heightBefore = std::exchange(m_heightBeforeLarge, 0);
    if (before.isValid())
        setGeometry(before);
    else if (heightBefore > 0 && m_dock.docked())
        resize(width(), heightBefore);
    applyWidthLock();
    m_dock.place();
}

void TFrmPublic::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window system's frame is known only now.
    applyWidthLock();
    m_dock.place();
}

} // namespace tolvex
