// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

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
///
/// A conversation whose window has never been shown costs little: the window
/// itself, with its transcript and input line, is made the first time it is
/// shown or asked for; until then the conversation keeps its partner and its
/// lines. So anybody writing under ten thousand made-up names costs ten
/// thousand short records, not ten thousand windows.
class ConversationRouter : public QObject {
    Q_OBJECT
public:
    ConversationRouter(TolvexApp& app, QWidget& owner, PeerDirectory& peers, QListWidget& queries);
    ~ConversationRouter() override;

    /// Every conversation window, in order of creation; windows not made yet
    /// are made now.
    const QList<TFrmChat*>& windows();

    /// The windows made so far, in order of creation: every window that has
    /// ever been shown is among them.
    QList<TFrmChat*> madeWindows() const;

    /// The window of the first conversation whose partner matches the
    /// nickname (made now when it was not), or none.
    TFrmChat* windowFor(const QString& nick);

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
    /// One partner's conversation.
    struct Conversation {
        /// In order of creation, from 1; the window is named "query" + number.
        int number = 0;
        QString partner;
        /// The transcript, until the window exists.
        QStringList lines;
        TFrmChat* window = nullptr;
    };

    Conversation* conversationFor(const QString& nick) const;
    Conversation& startConversation(const QString& nick);
    TFrmChat* windowOf(Conversation& conversation);
    void append(Conversation& conversation, const QString& line);
    void showWindow(TFrmChat* window);
    /// Places a window about to be shown for the first time.
    void placeNewWindow(TFrmChat* window);
    void notifyHiddenMessage(const QString& source, const QString& content);

    TolvexApp& m_app;
    QWidget& m_owner;
    PeerDirectory& m_peers;
    QListWidget& m_queries;
    std::vector<std::unique_ptr<Conversation>> m_conversations;
    /// Every window, in order of creation, once windows() has made them all.
    QList<TFrmChat*> m_windows;
    /// Conversations by their partner's addressee key, in order of creation.
    QHash<QString, QList<Conversation*>> m_byPartner;
    /// The windows placed when first shown, and where the last one went.
    QSet<const TFrmChat*> m_placed;
    std::optional<QPoint> m_lastPlaced;
    /// Query entries by their exact text.
    QHash<QString, QList<QListWidgetItem*>> m_queryEntries;
    std::unique_ptr<NicknameCollation> m_collation;
};

} // namespace tolvex
