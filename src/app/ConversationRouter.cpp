// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationRouter.h"

#include "NicknameCollation.h"
#include "PeerDirectory.h"
#include "TolvexApp.h"
#include "common/Nicknames.h"
#include "conversations/FrmChat.h"
#include "conversations/NotificationText.h"
#include "conversations/TranscriptLines.h"
#include "platform/Notifier.h"

#include <QListWidget>

namespace tolvex {

// Files every conversation window twice, in m_windows by order of creation and in
// m_windowsByPartner by addresseeKey, while m_queryEntries indexes the query list's items by their
// text. Incoming lines and double clicks look a partner up by key; route and openFromPeerList make
// a window and a query entry when there is none. A change of nickname has to go through rename,
// which moves windows and entries to their new keys; changing a title, PeerNick or an item's text
// alone would leave the indexes stale.
ConversationRouter::ConversationRouter(TolvexApp& app, QWidget& owner, PeerDirectory& peers,
                                       QListWidget& queries)
    : QObject(&owner), m_app(app), m_owner(owner), m_peers(peers), m_queries(queries),
      m_collation(std::make_unique<NicknameCollation>())
{
}

// Defined here because the unique_ptr needs the complete NicknameCollation to delete it, and the
// header only declares that class.
ConversationRouter::~ConversationRouter() = default;

TFrmChat* ConversationRouter::windowFor(const QString& nick) const
{
    const auto found = m_windowsByPartner.constFind(addresseeKey(nick));
    // first() needs a list that is not empty. That holds because a list enters the hash along with
    // a window and is only ever removed whole.
    return found == m_windowsByPartner.cend() ? nullptr : found->first();
}

void ConversationRouter::route(const QString& source, const QString& content)
{
    const QString line = transcript::message(source, content);
    if (TFrmChat* window = windowFor(source)) {
        window->appendLine(line);
        // Qt counts a minimised window as visible, so a line for one brings neither an unread mark
        // nor a notification.
        if (window->isVisible())
            return;
        m_peers.markUnread(source);
        notifyHiddenMessage(source, content);
        return;
    }
    // A new partner: the window waits hidden; the unread mark and the query
    // list tell the user it is there.
    TFrmChat* window = createWindow(source);
    window->appendLine(line);
    addQueryEntry(source);
    m_peers.markUnread(source);
    notifyHiddenMessage(source, content);
}

void ConversationRouter::openFromPeerList(int row)
{
    const QString nick = m_peers.nickAt(row);
    if (TFrmChat* window = windowFor(nick)) {
        m_peers.setState(row, StateOnline);
        showWindow(window);
        return;
    }
    showWindow(createWindow(nick));
    addQueryEntry(nick);
}

void ConversationRouter::openFromQueries(const QString& nick)
{
    const auto found = m_windowsByPartner.constFind(addresseeKey(nick));
    if (found == m_windowsByPartner.cend())
        return;
    // A copy, so the loop does not depend on the hash staying unchanged while windows are being
    // shown.
    const QList<TFrmChat*> windows = *found;
    for (TFrmChat* window : windows)
        showWindow(window);
}

void ConversationRouter::rename(const QString& oldNick, const QString& newNick)
{
    const QString oldKey = addresseeKey(oldNick);
    const QString newKey = addresseeKey(newNick);
    if (const auto found = m_windowsByPartner.constFind(oldKey);
        found != m_windowsByPartner.cend()) {
        // Copied because the stored list goes away with its old key below, while its windows are
        // still to be added under the new one.
        const QList<TFrmChat*> renamed = *found;
        for (TFrmChat* window : renamed) {
            window->appendLine(transcript::handleChanged(oldNick, newNick));
            window->setWindowTitle(privateWindowCaption(newNick));
            window->PeerNick = newNick;
        }
        if (newKey != oldKey) {
            // The renamed windows join the new partner's in order of creation.
            m_windowsByPartner.remove(oldKey);
            QList<TFrmChat*>& partners = m_windowsByPartner[newKey];
            partners += renamed;
            // windowFor takes the first of the list, so the oldest window must lead. If the new
            // partner had window 2 and window 0 is renamed, the joined list 2, 0 becomes 0, 2.
            std::sort(partners.begin(), partners.end(), [this](TFrmChat* a, TFrmChat* b) {
                return m_windows.indexOf(a) < m_windows.indexOf(b);
            });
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
        // Only an entry that sorts after the new one moves the upper bound, so a new entry lands
        // behind its equals. Adding Dora to Ben, Dora, Eva: middle 1 gives low = 2, middle 2 gives
        // high = 2, and row 2 is behind the first Dora. An empty list gives row 0.
        if (NicknameCollation::before(key, m_collation->key(m_queries.item(middle)->text())))
            high = middle;
        else
            low = middle + 1;
    }
    auto* entry = new QListWidgetItem(nick);
    m_queries.insertItem(low, entry);
    // The list widget owns the item; the index only borrows the pointer, so deleting an item
    // elsewhere would leave it dangling here.
    m_queryEntries[nick].append(entry);
}

void ConversationRouter::destroyWindows()
{
    // Both window indexes are emptied before the first delete, so anything that runs while a
    // window is destroyed finds no pointer to a dead one. The query entries stay.
    const QList<TFrmChat*> windows = std::exchange(m_windows, {});
    m_windowsByPartner.clear();
    for (TFrmChat* window : windows)
        delete window;
}

// Leaves the window hidden and adds no query entry; both are up to the caller. The counter in the
// name never goes back, so names are not reused even after destroyWindows.
TFrmChat* ConversationRouter::createWindow(const QString& nick)
{
    auto* window = new TFrmChat(m_app, &m_owner);
    m_windows.append(window);
    m_windowsByPartner[addresseeKey(nick)].append(window);
    window->PeerNick = nick;
    window->setWindowTitle(privateWindowCaption(nick));
    // Named by the order it was made in; the native window is made only
    // when the window is first shown.
    window->setObjectName(QStringLiteral("query") + QString::number(++m_windowsMade));
    return window;
}

void ConversationRouter::showWindow(TFrmChat* window)
{
    // show() would leave a minimised window minimised, hence showNormal() for that case.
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
