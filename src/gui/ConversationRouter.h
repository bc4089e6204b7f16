// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>

#include <optional>

class QWidget;

namespace tolvex {

class Conversations;
class TFrmChat;
class FormHost;

/// The windows of the core's conversations: one per conversation, made the
/// first time it is shown or asked for, kept (hidden when closed) until the
/// program ends, placed a step from the last one shown.
class ConversationRouter : public QObject {
    Q_OBJECT
public:
    ConversationRouter(FormHost& app, QWidget& owner, Conversations& conversations);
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

    /// Destroys every window, in order of creation.
    void destroyWindows();

private:
    TFrmChat* windowOf(int number);
    void showWindow(TFrmChat* window);
    /// Places a window about to be shown for the first time.
    void placeNewWindow(TFrmChat* window);

    FormHost& m_app;
    QWidget& m_owner;
    Conversations& m_conversations;
    /// The windows made, by conversation number.
    QHash<int, TFrmChat*> m_made;
    /// Every window, in order of creation, once windows() has made them all.
    QList<TFrmChat*> m_windows;
    /// The windows placed when first shown, and where the last one went.
    QSet<const TFrmChat*> m_placed;
    std::optional<QPoint> m_lastPlaced;
};

} // namespace tolvex
