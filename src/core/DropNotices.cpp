// SPDX-License-Identifier: GPL-3.0-or-later
#include "DropNotices.h"

#include "Limits.h"

#include <utility>

namespace tolvex {

namespace {

// Either text may still hold %2 when it comes back. QString::arg fills the lowest marker left, so
// the caller's one further arg() fits both the singular and the plural text.
QString counted(int count, const char* one, const char* many)
{
    return count == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(count);
}

} // namespace

DropNotices::DropNotices(int quietMs, QObject* parent) : QObject(parent)
{
    for (int kind = 0; kind < KindCount; ++kind) {
        QTimer& quiet = m_pending[kind].quiet;
        quiet.setSingleShot(true);
        quiet.setInterval(quietMs);
        // Each timer captures its own kind by value, so the end of one kind's quiet spell never
        // flushes another's count.
        connect(&quiet, &QTimer::timeout, this, [this, kind] { quietEnded(Kind(kind)); });
    }
}

DropNotices::~DropNotices() = default;

void DropNotices::add(Kind kind, int count)
{
    if (count <= 0)
        return;
    Pending& pending = m_pending[static_cast<int>(kind)];
    // While the spell runs, things are only counted: add(kind), then 3 and 2 more within it, give
    // one line at once and one line for 5 when it ends.
    if (pending.quiet.isActive()) {
        pending.count += count;
        return;
    }
    Q_EMIT noticed(line(kind, count));
    pending.quiet.start();
}

void DropNotices::quietEnded(Kind kind)
{
    Pending& pending = m_pending[static_cast<int>(kind)];
    // A spell in which nothing came ends without a restart, so the next add() is told at once.
    if (pending.count == 0)
        return;
    const int count = std::exchange(pending.count, 0);
    Q_EMIT noticed(line(kind, count));
    // Starting another spell after a summary keeps a steady stream to one line per spell.
    pending.quiet.start();
}

QString DropNotices::line(Kind kind, int count)
{
    switch (kind) {
    case Kind::NicknameCut:
        return counted(count, "a new nickname longer than %2 characters was cut to its start",
                       "%1 new nicknames longer than %2 characters were cut to their start")
                   .arg(limits::NicknameLength) +
               QStringLiteral("; nothing can be sent to a cut nickname");
    case Kind::PeerListFull:
        // The arg() below binds to the second literal alone, before the +, so its %1 takes the
        // limit and not the count.
        return counted(count, "a new nickname was not listed", "%1 new nicknames were not listed") +
               QStringLiteral(": the peer list holds %1 already; \"Clean up list\" makes room")
                   .arg(limits::Peers);
    case Kind::ConversationsFull:
        return counted(count, "a private line from a new sender was dropped",
                       "%1 private lines from new senders were dropped") +
               QStringLiteral(": %1 conversations are open already").arg(limits::Conversations);
    case Kind::UnseenLineDropped:
        return counted(count, "an older line of an unread conversation was dropped",
                       "%1 older lines of unread conversations were dropped") +
               QStringLiteral(" to save memory; the newest are kept");
    }
    return {};
}

} // namespace tolvex
