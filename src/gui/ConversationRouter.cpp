// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationRouter.h"

#include "FormHost.h"
#include "FrmChat.h"
#include "TranscriptView.h"
#include "core/Conversations.h"
#include "core/TranscriptLines.h"

#include <QScreen>

namespace tolvex {

namespace {

/// How far down and to the right each new conversation window opens from
/// the one before, and what its frame is reckoned to add to its size.
constexpr int CascadeStep = 24;
constexpr int CascadeFrameAllowance = 32;

} // namespace

ConversationRouter::ConversationRouter(FormHost& app, QWidget& owner, Conversations& conversations)
    : QObject(&owner), m_app(app), m_owner(owner), m_conversations(conversations)
{
    // A conversation counts as seen while its window is shown.
    m_conversations.setShownTest([this](int number) {
        const TFrmChat* window = m_made.value(number);
        return window && window->isVisible();
    });
    connect(&m_conversations, &Conversations::lineAdded, this,
            [this](int number, const QString& line) { windowOf(number)->appendLine(line); });
    connect(&m_conversations, &Conversations::wanted, this,
            m_app.guard([this](int number) { showWindow(windowOf(number)); }));
    connect(&m_conversations, &Conversations::partnerRenamed, this,
            [this](int number, const QString& partner) {
                if (TFrmChat* window = m_made.value(number)) {
                    window->setWindowTitle(privateWindowCaption(partner));
                    window->PeerNick = partner;
                }
            });
}

ConversationRouter::~ConversationRouter()
{
    m_conversations.setShownTest({});
}

const QList<TFrmChat*>& ConversationRouter::windows()
{
    if (m_windows.size() != m_conversations.count()) {
        m_windows.clear();
        for (int number = 1; number <= m_conversations.count(); ++number)
            m_windows << windowOf(number);
    }
    return m_windows;
}

QList<TFrmChat*> ConversationRouter::madeWindows() const
{
    QList<TFrmChat*> made;
    for (int number = 1; number <= m_conversations.count(); ++number) {
        if (TFrmChat* window = m_made.value(number))
            made << window;
    }
    return made;
}

TFrmChat* ConversationRouter::windowFor(const QString& nick)
{
    const int number = m_conversations.find(nick);
    return number ? windowOf(number) : nullptr;
}

void ConversationRouter::destroyWindows()
{
    const QList<TFrmChat*> made = madeWindows();
    m_made.clear();
    m_windows.clear();
    for (TFrmChat* window : made)
        delete window;
}

TFrmChat* ConversationRouter::windowOf(int number)
{
    if (TFrmChat* window = m_made.value(number))
        return window;
    auto* window = new TFrmChat(m_app, &m_owner);
    const QString partner = m_conversations.partner(number);
    window->PeerNick = partner;
    window->setWindowTitle(privateWindowCaption(partner));
    // Named by the order the conversation began in; the native window is made
    // only when the window is first shown.
    window->setObjectName(QStringLiteral("query") + QString::number(number));
    const Conversations::Lines taken = m_conversations.takeLines(number);
    if (taken.olderDropped)
        window->txtinc->markOlderLinesDropped();
    for (const QString& line : taken.lines)
        window->appendLine(line);
    m_made.insert(number, window);
    return window;
}

void ConversationRouter::placeNewWindow(TFrmChat* window)
{
    // The first window opens in the middle of the screen, as each window is
    // made; each one shown after it opens a step down and to the right of
    // the one before, so that none hides another. One that would not lie
    // whole in the work area starts again at its top left corner.
    if (m_lastPlaced) {
        const QScreen* screen = window->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        QPoint at = *m_lastPlaced + QPoint(CascadeStep, CascadeStep);
        const QRect framed(at,
                           window->size() + QSize(CascadeFrameAllowance, CascadeFrameAllowance));
        if (area.isValid() && !area.contains(framed))
            at = area.topLeft();
        window->move(at);
    }
    m_lastPlaced = window->pos();
}

void ConversationRouter::showWindow(TFrmChat* window)
{
    if (!window->isVisible() && !m_placed.contains(window)) {
        m_placed.insert(window);
        placeNewWindow(window);
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tolvex
