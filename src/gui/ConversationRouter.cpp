// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationRouter.h"

#include "core/NicknameCollation.h"
#include "core/PeerDirectory.h"
#include "TolvexApp.h"
#include "common/Nicknames.h"
#include "FrmChat.h"
#include "core/NotificationText.h"
#include "core/TranscriptLines.h"
#include "TranscriptView.h"
#include "platform/Notifier.h"

#include <QListWidget>
#include <QScreen>

namespace tolvex {

namespace {

/// How far down and to the right each new conversation window opens from
/// the one before, and what its frame is reckoned to add to its size.
constexpr int CascadeStep = 24;
constexpr int CascadeFrameAllowance = 32;

} // namespace

ConversationRouter::ConversationRouter(TolvexApp& app, QWidget& owner, PeerDirectory& peers,
                                       QListWidget& queries)
    : QObject(&owner), m_app(app), m_owner(owner), m_peers(peers), m_queries(queries),
      m_collation(std::make_unique<NicknameCollation>())
{
}

ConversationRouter::~ConversationRouter() = default;

const QList<TFrmChat*>& ConversationRouter::windows()
{
    if (m_windows.size() != qsizetype(m_conversations.size())) {
        m_windows.clear();
        for (const auto& conversation : m_conversations)
            m_windows << windowOf(*conversation);
    }
    return m_windows;
}

QList<TFrmChat*> ConversationRouter::madeWindows() const
{
    QList<TFrmChat*> made;
    for (const auto& conversation : m_conversations) {
        if (conversation->window)
            made << conversation->window;
    }
    return made;
}

TFrmChat* ConversationRouter::windowFor(const QString& nick)
{
    Conversation* conversation = conversationFor(nick);
    return conversation ? windowOf(*conversation) : nullptr;
}

ConversationRouter::Conversation* ConversationRouter::conversationFor(const QString& nick) const
{
    const auto found = m_byPartner.constFind(addresseeKey(nick));
    return found == m_byPartner.cend() ? nullptr : found->first();
}

void ConversationRouter::route(const QString& source, const QString& content)
{
    const QString line = transcript::message(source, content);
    if (Conversation* conversation = conversationFor(source)) {
        append(*conversation, line);
        if (conversation->window && conversation->window->isVisible())
            return;
        m_peers.markUnread(source);
        notifyHiddenMessage(source, content);
        return;
    }
    // A new partner: the conversation waits hidden; the unread mark and the
    // query list tell the user it is there.
    append(startConversation(source), line);
    addQueryEntry(source);
    m_peers.markUnread(source);
    notifyHiddenMessage(source, content);
}

void ConversationRouter::openFromPeerList(int row)
{
    const QString nick = m_peers.nickAt(row);
    if (Conversation* conversation = conversationFor(nick)) {
        m_peers.setState(row, StateOnline);
        showWindow(windowOf(*conversation));
        return;
    }
    showWindow(windowOf(startConversation(nick)));
    addQueryEntry(nick);
}

void ConversationRouter::openFromQueries(const QString& nick)
{
    const auto found = m_byPartner.constFind(addresseeKey(nick));
    if (found == m_byPartner.cend())
        return;
    const QList<Conversation*> conversations = *found;
    for (Conversation* conversation : conversations)
        showWindow(windowOf(*conversation));
}

void ConversationRouter::rename(const QString& oldNick, const QString& newNick)
{
    const QString oldKey = addresseeKey(oldNick);
    const QString newKey = addresseeKey(newNick);
    if (const auto found = m_byPartner.constFind(oldKey); found != m_byPartner.cend()) {
        const QList<Conversation*> renamed = *found;
        for (Conversation* conversation : renamed) {
            append(*conversation, transcript::handleChanged(oldNick, newNick));
            conversation->partner = newNick;
            if (TFrmChat* window = conversation->window) {
                window->setWindowTitle(privateWindowCaption(newNick));
                window->PeerNick = newNick;
            }
        }
        if (newKey != oldKey) {
            // The renamed conversations join the new partner's in order of
            // creation.
            m_byPartner.remove(oldKey);
            QList<Conversation*>& partners = m_byPartner[newKey];
            partners += renamed;
            std::sort(
                partners.begin(), partners.end(),
                [](const Conversation* a, const Conversation* b) { return a->number < b->number; });
        }
    }

    if (oldNick == newNick)
        return;
    const auto entries = m_queryEntries.constFind(oldNick);
    if (entries == m_queryEntries.cend())
        return;
    const QList<QListWidgetItem*> renamed = *entries;
    m_queryEntries.remove(oldNick);
    for (QListWidgetItem* entry : renamed)
        entry->setText(newNick);
    m_queryEntries[newNick] += renamed;
}

void ConversationRouter::addQueryEntry(const QString& nick)
{
    // Kept sorted as entries come in; a renamed entry keeps its place. The
    // place is found by halving, comparing with the entries' own texts.
    const NicknameCollation::Key key = m_collation->key(nick);
    int low = 0;
    int high = m_queries.count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (NicknameCollation::before(key, m_collation->key(m_queries.item(middle)->text())))
            high = middle;
        else
            low = middle + 1;
    }
    auto* entry = new QListWidgetItem(nick);
    m_queries.insertItem(low, entry);
    m_queryEntries[nick].append(entry);
}

void ConversationRouter::destroyWindows()
{
    const auto conversations = std::exchange(m_conversations, {});
    m_windows.clear();
    m_byPartner.clear();
    for (const auto& conversation : conversations)
        delete conversation->window;
}

ConversationRouter::Conversation& ConversationRouter::startConversation(const QString& nick)
{
    auto conversation = std::make_unique<Conversation>();
    conversation->number = static_cast<int>(m_conversations.size()) + 1;
    conversation->partner = nick;
    m_byPartner[addresseeKey(nick)].append(conversation.get());
    m_conversations.push_back(std::move(conversation));
    return *m_conversations.back();
}

TFrmChat* ConversationRouter::windowOf(Conversation& conversation)
{
    if (conversation.window)
        return conversation.window;
    auto* window = new TFrmChat(m_app, &m_owner);
    window->PeerNick = conversation.partner;
    window->setWindowTitle(privateWindowCaption(conversation.partner));
    // Named by the order the conversation began in; the native window is made
    // only when the window is first shown.
    window->setObjectName(QStringLiteral("query") + QString::number(conversation.number));
    for (const QString& line : std::exchange(conversation.lines, {}))
        window->appendLine(line);
    conversation.window = window;
    return window;
}

void ConversationRouter::append(Conversation& conversation, const QString& line)
{
    if (conversation.window) {
        conversation.window->appendLine(line);
        return;
    }
    // Kept as the window's transcript would keep them.
    conversation.lines << line;
    if (conversation.lines.size() > TranscriptView::MaxLines)
        conversation.lines.removeFirst();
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

void ConversationRouter::notifyHiddenMessage(const QString& source, const QString& content)
{
    // A hidden window says nothing by itself; the desktop tells the user,
    // where it has a notification service.
    Notifier* notifier = m_app.platform().notifier;
    if (!notifier)
        return;
    const NotificationText text = privateMessageNotification(source, content);
    notifier->notify(text.summary, text.body);
}

} // namespace tolvex
