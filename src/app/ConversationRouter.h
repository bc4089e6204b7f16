// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QListWidget;
class QListWidgetItem;
class QWidget;

namespace tolvex {

class NicknameCollation;
class PeerDirectory;
class TFrmChat;
class TolvexApp;

/// The main window's conversations: one window per partner, made on demand
/// and kept, hidden when closed, until the program ends; the query list of
/// their partners; and where each incoming private line goes.
///
/// A window is found by its partner's nickname as an addressee would be
/// (letter case ignored), the first made winning; a query entry by its exact
/// text. Both are indexed, so a message from the ten-thousandth partner costs
/// what one from the first does.
class ConversationRouter : public QObject {
    Q_OBJECT
public:
    ConversationRouter(TolvexApp& app, QWidget& owner, PeerDirectory& peers, QListWidget& queries);
    ~ConversationRouter() override;

    /// Every conversation window, in order of creation.
    const QList<TFrmChat*>& windows() const { return m_windows; }

    /// The first window whose partner matches the nickname, or none.
    TFrmChat* windowFor(const QString& nick) const;

    /// An incoming private line for this user: into the partner's window
    /// (made hidden when there is none, with a query entry); a hidden window
    /// marks the partner unread and tells the desktop.
    void route(const QString& source, const QString& content);

    /// A double click on a peer list item: shows the partner's window, made
    /// when there is none (with a query entry). An existing window marks the
    /// item online.
    void openFromPeerList(int row);

    /// A double click on a query entry: shows every window of that partner.
    void openFromQueries(const QString& nick);

    /// A partner changed nickname: the windows that match take the new one
    /// (with a line saying so), the query entries that equal the old one
    /// exactly are renamed in place.
    void rename(const QString& oldNick, const QString& newNick);

    /// Adds a partner to the query list, in its sorted place.
    void addQueryEntry(const QString& nick);

    /// Destroys every window, in order of creation.
    void destroyWindows();

private:
    TFrmChat* createWindow(const QString& nick);
    void showWindow(TFrmChat* window);
    void notifyHiddenMessage(const QString& source, const QString& content);

    TolvexApp& m_app;
    QWidget& m_owner;
    PeerDirectory& m_peers;
    QListWidget& m_queries;
    QList<TFrmChat*> m_windows;
    /// Windows by their partner's addressee key, in order of creation.
    QHash<QString, QList<TFrmChat*>> m_windowsByPartner;
    /// Query entries by their exact text.
    QHash<QString, QList<QListWidgetItem*>> m_queryEntries;
    std::unique_ptr<NicknameCollation> m_collation;
    int m_windowsMade = 0;
};

} // namespace tolvex
