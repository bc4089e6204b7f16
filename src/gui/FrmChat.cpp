// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmChat.h"

#include "FormHost.h"
#include "Looks.h"
#include "SharedDialogs.h"
#include "SharedResources.h"
#include "TranscriptView.h"
#include "core/Core.h"
#include "core/Session.h"
#include "core/TranscriptLines.h"
#include "lumtrans.h"
#include "messaging/BaseNcq.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tolvex {

namespace {

// Runs one private conversation window: a transcript, a one-line input and three actions. Enter in
// the input is caught by the event filter and handed to the InputLine object, which comes back
// through callbacks to send the line to the partner, clear the transcript, change the font or name
// the conversation. PeerNick is read each time it is needed, so it may be set after construction.
// Handlers run through the host's guard() or errors().run(), which deal with the errors they leave
// unhandled.
constexpr int ClientWidth = 386;
constexpr int ClientHeight = 234;
constexpr int InputHeight = 16;
constexpr int FloodHaltMs = 30000;

// The action belongs to `list` but is added to `window` as well: Qt fires a Qt::WindowShortcut
// only for an action attached to a widget of the active window.
QAction* addWindowAction(QWidget* window, QObject* list, const char* name, const QString& caption,
                         const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, list);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

TFrmChat::TFrmChat(FormHost& app, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), m_app(app)
{
    setFont(formFont(11));
    resize(ClientWidth, ClientHeight);
    // Centres the window in the primary screen's work area. With an area of 1920 by 1080 at the
    // origin, the centre (959, 539) less the window's own (192, 116) puts the corner at (767,
    // 423).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    txtinc = new TranscriptView(windowsColor(colors::Slate), this);
    txtinc->setObjectName(QStringLiteral("txtinc"));
    txtinc->setFont(formFont(11));
    connect(txtinc, &QPlainTextEdit::textChanged, this, m_app.guard([this] { txtincChange(); }));

    txtsend = new QLineEdit(this);
    txtsend->setObjectName(QStringLiteral("txtsend"));
    txtsend->setFont(formFont(11));
    txtsend->setFrame(false);
    txtsend->setFixedHeight(InputHeight);
    paintTextArea(txtsend, windowsColor(colors::MidSlate));
    txtsend->installEventFilter(this);

    // Takes references to both text widgets, so it is made after them. The callbacks capture
    // `this` and look PeerNick up when they run, not now.
    m_inputLine = std::make_unique<InputLine<ChatLineRules>>(
        m_app, *txtsend, *txtinc, *this, "FloodTimer", FloodHaltMs,
        LineOutcomes::Window{
            [this](const QString& line) { m_app.core().ncq1->SendPrivMsg(PeerNick, line); },
            [this] { txtinc->clear(); }, [this] { fontExecute(); },
            [this] { return history::Conversation::with(PeerNick); }});
    FloodTimer = m_inputLine->floodTimer();
    connect(FloodTimer, &QTimer::timeout, this, m_app.guard([this] { FloodTimerTimer(); }));

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    Clear = addWindowAction(this, ActionList1, "Clear", QStringLiteral("Clear"),
                            QKeySequence(Qt::Key_F1));
    fontAction = addWindowAction(this, ActionList1, "font", QStringLiteral("Font"),
                                 QKeySequence(Qt::Key_F2));
    History = addWindowAction(this, ActionList1, "History", QStringLiteral("&History..."),
                              QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(Clear, &QAction::triggered, this, m_app.guard([this] { ClearExecute(); }));
    connect(fontAction, &QAction::triggered, this, m_app.guard([this] { fontExecute(); }));
    connect(History, &QAction::triggered, this, m_app.guard([this] { HistoryExecute(); }));
    // The same action object serves the menu and Ctrl+H, so both end in HistoryExecute().
    txtinc->addToContextMenu(History);

    // Comes last because the layout needs both text widgets. The creator has not set PeerNick yet,
    // so the caption made there has to be set again along with it.
    FormCreate();
}

TFrmChat::~TFrmChat() = default;

void TFrmChat::FormCreate()
{
    // The transcript fills the window above the input line, which runs along
    // the whole bottom edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the transcript stretches. At the initial height of 234 the input line keeps its fixed
    // 16 and the transcript gets 218.
    layout->addWidget(txtinc, 1);
    layout->addWidget(txtsend);
    setWindowTitle(privateWindowCaption(PeerNick));
}

void TFrmChat::appendLine(const QString& line)
{
    txtinc->appendLine(line);
}

const std::array<QString, ChatLineRules::Slots>& TFrmChat::RecentLines() const
{
    return m_inputLine->recent().RecentLines();
}

int TFrmChat::RecentCount() const
{
    return m_inputLine->recent().RecentCount();
}

void TFrmChat::TxtSendKeyPress()
{
    // The own nickname is read afresh at each Enter, so a change of nickname counts from the next
    // line on.
    m_inputLine->enter(txtsend->text(), m_app.session().nickname(), PeerNick);
}

void TFrmChat::FormActivate()
{
    if (txtsend->isEnabled())
        txtsend->setFocus();
}

void TFrmChat::FloodTimerTimer()
{
    m_inputLine->haltEnded();
}

void TFrmChat::ClearExecute()
{
    txtinc->clear();
}

void TFrmChat::fontExecute()
{
    // Whatever the user answers, the dialog's font is the one to use: after a
    // cancel that is the font last confirmed there, from any window.
    TFontDialog& dialog = m_app.shared().fontDialog();
    dialog.Execute(this);
    txtinc->setFont(dialog.Font);
}

void TFrmChat::HistoryExecute()
{
    m_app.showHistory(history::Conversation::with(PeerNick));
}

void TFrmChat::txtincChange()
{
    txtinc->postScroll();
}

void TFrmChat::FormCloseQuery()
{
    // The close goes ahead after the fade and hides the window.
    m_app.lumtrans().FadeOut(this, 255, 0, 10);
}

bool TFrmChat::event(QEvent* event)
{
    // The base class still gets the event afterwards, so Qt's own handling of the activation is
    // kept.
    if (event->type() == QEvent::WindowActivate)
        m_app.errors().run([this] { FormActivate(); });
    return QWidget::event(event);
}

bool TFrmChat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtsend && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_app.errors().run([this] { TxtSendKeyPress(); });
            // Swallows the key, so the line edit never handles Enter itself; other keys fall
            // through to it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmChat::closeEvent(QCloseEvent* event)
{
    // The fade has to start while the window is still visible, since Qt hides it only after this
    // handler returns with the event accepted.
    m_app.errors().run([this] { FormCloseQuery(); });
    // Accepted without Qt::WA_DeleteOnClose: the window hides and lives on.
    event->accept();
}

} // namespace tolvex
