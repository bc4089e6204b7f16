// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

namespace tolvex {

/// What a copy cut or dropped of what the network sent, told in lines a
/// reader can follow however fast it goes: the first of each kind at once,
/// then how many more, once per quiet spell, for as long as they go on. The
/// programs show the lines where they report things (tolvex-cli on stderr).
class DropNotices : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        /// A new peer's nickname was longer than the stores keep.
        NicknameCut,
        /// A new nickname was not listed: the peer directory is full.
        PeerListFull,
        /// A private line from a new sender was dropped: too many
        /// conversations.
        ConversationsFull,
        /// An older line of a conversation nobody has shown yet went.
        UnseenLineDropped,
    };
    static constexpr int KindCount = 4;

    /// The quiet spell after each line, in milliseconds.
    static constexpr int DefaultQuietMs = 60'000;

    explicit DropNotices(int quietMs = DefaultQuietMs, QObject* parent = nullptr);
    ~DropNotices() override;

    /// `count` more things of the kind were cut or dropped.
    void add(Kind kind, int count = 1);

    /// The line that tells of `count` things of a kind.
    static QString line(Kind kind, int count);

Q_SIGNALS:
    /// One line to show the user.
    void noticed(const QString& line);

private:
    struct Pending {
        int count = 0;
        QTimer quiet;
    };
    void quietEnded(Kind kind);

    std::array<Pending, KindCount> m_pending;
};

} // namespace tolvex
