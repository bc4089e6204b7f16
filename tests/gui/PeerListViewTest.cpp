// SPDX-License-Identifier: GPL-3.0-or-later
//
// The peer list under bursts of changes: what it repaints, and how often.

#include "gui/PeerListView.h"
#include "EventLoop.h"
#include "core/PeerDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <set>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// Notes every paint of a widget and the region it covered.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget& widget) { widget.installEventFilter(this); }

    int paints = 0;
    QRegion painted;

    void clear()
    {
        paints = 0;
        painted = QRegion();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

struct ShownList : ::testing::Test {
    void SetUp() override
    {
        for (int n = 0; n < Listed; ++n)
            peers.join(QStringLiteral("0"),
                       QStringLiteral("peer%1").arg(n, 5, 10, QLatin1Char('0')));
        view.resize(600, 400);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.isVisible() && log.paints > 0; }));
        // Whatever the first layout still repaints, in batches.
        QElapsedTimer quiet;
        quiet.start();
        int seen = log.paints;
        while (quiet.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (log.paints != seen) {
                seen = log.paints;
                quiet.restart();
            }
        }
        log.clear();
    }

    QString nickAt(int row) const { return peers.nickAt(row); }

    /// The rectangle of a row's item in the viewport.
    QRect itemAt(int row) const { return view.visualRect(peers.index(row)); }

    static constexpr int Listed = 5000;
    PeerDirectory peers;
    PeerListView view{peers, nullptr};
    PaintLog log{*view.viewport()};
};

} // namespace

TEST_F(ShownList, AStateChangeRepaintsThatItemAloneAndNothingIsLaidOutAgain)
{
    struct Change {
        const char* what;
        std::function<void(PeerDirectory&, const QString&)> apply;
    };
    const Change changes[] = {
        {"away", [](PeerDirectory& p, const QString& nick) { p.setAway(nick); }},
        {"unread", [](PeerDirectory& p, const QString& nick) { p.markUnread(nick); }},
        {"offline", [](PeerDirectory& p, const QString& nick) { p.quit(nick); }},
    };
    int row = 3;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        QTest::qWait(4 * 16); // a change alone, not part of a burst
        log.clear();
        const QRect item = itemAt(row);
        ASSERT_TRUE(view.viewport()->rect().contains(item));
        change.apply(peers, nickAt(row));
        ASSERT_TRUE(waitUntil([&] { return log.paints > 0; }, 2000))
            << "the change was never shown";
        QCoreApplication::processEvents();
        const QRect painted = log.painted.boundingRect();
        EXPECT_TRUE(log.painted == QRegion(item))
            << "repainted " << painted.width() << " x " << painted.height() << " at " << painted.x()
            << "," << painted.y() << " for an item of " << item.width() << " x " << item.height();
        log.clear();
        row += 7;
    }
}

TEST_F(ShownList, ABurstOfChangesIsRepaintedAtMostOnceAFrameAndAChangeAfterItAtOnce)
{
    // A change in every turn of the event loop, to items on the screen, as a
    // flood of datagrams brings them.
    QElapsedTimer burst;
    burst.start();
    for (int n = 0; n < 400; ++n) {
        const QString nick = nickAt(n % 40);
        if (n % 2 == 0)
            peers.setAway(nick);
        else
            peers.join(QStringLiteral("0"), nick);
        QCoreApplication::processEvents();
    }
    const qint64 frames = burst.elapsed() / 16 + 1;
    EXPECT_LE(log.paints, frames + 1) << "in " << burst.elapsed() << " ms";

    // Once the burst ends, every change is on the screen within a frame.
    QTest::qWait(4 * 16);
    log.clear();
    peers.join(QStringLiteral("0"), nickAt(0)); // away at the end of the burst
    ASSERT_TRUE(waitUntil([&] { return log.paints > 0; }, 2000));
    EXPECT_TRUE(log.painted.contains(itemAt(0)));
}

TEST_F(ShownList, ABurstOfChangesRepaintsOnlyTheItemsThatChangedAndShowsTheLastStateWithinAFrame)
{
    // Two items far apart, in different columns, change in every turn: each
    // repaint of the burst draws those two items and none of those between
    // them, however many items the list shows.
    const int rows[] = {2, 30};
    const QRegion changed = QRegion(itemAt(rows[0])) + itemAt(rows[1]);
    ASSERT_NE(itemAt(rows[0]).x(), itemAt(rows[1]).x()) << "the items share a column";
    ASSERT_TRUE(view.viewport()->rect().contains(changed.boundingRect()));
    // The look is asked for every item drawn.
    std::set<int> drawn;
    view.setItemLook([&](int row, QColor&, QFont&) { drawn.insert(row); });
    QTest::qWait(4 * 16);
    drawn.clear();
    log.clear();
    PaintLog last{*view.viewport()};
    QElapsedTimer burst;
    burst.start();
    for (int n = 0; n < 400; ++n) {
        if (n == 398) // the last change of each item, shown at once or held
            last.clear();
        const QString nick = nickAt(rows[n % 2]);
        if (n % 4 < 2)
            peers.setAway(nick);
        else
            peers.join(QStringLiteral("0"), nick);
        QCoreApplication::processEvents();
    }
    const qint64 frames = burst.elapsed() / 16 + 1;
    QTest::qWait(4 * 16);
    EXPECT_LE(log.paints, frames + 2) << "in " << burst.elapsed() << " ms";
    const QRect painted = log.painted.boundingRect();
    EXPECT_TRUE((log.painted - changed).isEmpty())
        << "repainted " << painted.width() << " x " << painted.height() << " at " << painted.x()
        << "," << painted.y() << " for items at " << itemAt(rows[0]).x() << ","
        << itemAt(rows[0]).y() << " and " << itemAt(rows[1]).x() << "," << itemAt(rows[1]).y();
    EXPECT_EQ(drawn, (std::set<int>{rows[0], rows[1]}));
    EXPECT_TRUE((changed - last.painted).isEmpty()) << "the last state was not repainted";
}

TEST_F(ShownList, AnItemChangedInAHeldFrameIsRepaintedWhereAScrollTookIt)
{
    // In a burst, right after a repaint (the frame's changes are held), an
    // item changes and the user scrolls the list by a column: the item is
    // repainted where it stands now, not where it stood.
    const int row = 40;
    ASSERT_TRUE(view.viewport()->rect().contains(itemAt(row)));
    const int paints = log.paints;
    for (int n = 0; n < 400 && log.paints == paints; ++n) {
        peers.setAway(nickAt(n % 2));
        peers.join(QStringLiteral("0"), nickAt(n % 2));
        QCoreApplication::processEvents();
    }
    ASSERT_GT(log.paints, paints) << "the burst was never repainted";
    PaintLog after{*view.viewport()};
    peers.setAway(nickAt(row));
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 1);
    const QRect moved = itemAt(row);
    ASSERT_TRUE(view.viewport()->rect().contains(moved));
    QTest::qWait(4 * 16);
    EXPECT_TRUE((QRegion(moved) - after.painted).isEmpty())
        << "the item, now at " << moved.x() << "," << moved.y() << ", was not repainted there";
}

namespace {

/// New peers, one in every turn of the event loop, for half a second or
/// `count` of them, sorted after `prefix`; returns how long it took.
qint64 flood(PeerDirectory& peers, const QString& prefix, int count,
             const std::function<void(int)>& meanwhile = {})
{
    QElapsedTimer flood;
    flood.start();
    for (int n = 0; n < count && flood.elapsed() < 500; ++n) {
        peers.join(QStringLiteral("0"),
                   prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        QCoreApplication::processEvents();
        if (meanwhile)
            meanwhile(n);
    }
    return flood.elapsed();
}

} // namespace

TEST_F(ShownList, AFloodOfNewPeersIsPlacedAndRepaintedAtMostTenTimesASecondAndWholeAtTheEnd)
{
    // Each new peer sorted before those listed, so that every one moves the
    // items shown. Placing thousands of items is what such a change costs:
    // while the flood lasts it is done, and the list repainted, at most every
    // 100 ms.
    const qint64 took = flood(peers, QStringLiteral("a"), 4000);
    EXPECT_LE(log.paints, took / 100 + 2) << "in " << took << " ms";

    // One frame after the flood every new peer stands in its place, shown,
    // and the scroll bars measure the whole list: placing everything afresh
    // changes nothing.
    log.clear();
    ASSERT_TRUE(waitUntil([&] { return log.paints > 0; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(peers.nickAt(0), QStringLiteral("a00000"));
    EXPECT_TRUE(log.painted.contains(itemAt(0)));
    const int columns = view.horizontalScrollBar()->maximum();
    view.doItemsLayout();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), columns);
}

TEST_F(ShownList, AListMadeNarrowerDuringAFloodKeepsItsScrollPosition)
{
    // The user looks at the list's last columns while peers keep joining at
    // its end, and makes the window narrower.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int looked = view.horizontalScrollBar()->value();
    ASSERT_GT(looked, 0);
    flood(peers, QStringLiteral("z"), 2000, [&](int n) {
        if (n == 50)
            view.resize(500, 400);
    });
    ASSERT_TRUE(waitUntil([&] { return view.horizontalScrollBar()->value() >= looked; }, 2000))
        << "taken back to column " << view.horizontalScrollBar()->value() << " from " << looked;
}

TEST_F(ShownList, AnItemMovedByANewNicknameIsRepaintedWhereItGoesAndKeepsTheSelection)
{
    const QString moving = nickAt(2);
    view.setCurrentIndex(peers.index(2));
    QTest::qWait(4 * 16);
    log.clear();

    // "peer00030a" sorts after peer00030: the item goes from row 2 to row 30.
    peers.rename(moving, QStringLiteral("peer00030a"));
    ASSERT_EQ(nickAt(30), QStringLiteral("peer00030a"));
    ASSERT_TRUE(waitUntil([&] { return log.paints > 0; }, 2000));
    QTest::qWait(4 * 16);
    for (int row = 2; row <= 30; ++row)
        EXPECT_TRUE(log.painted.contains(itemAt(row)))
            << "row " << row << " still shows its old item";
    EXPECT_EQ(view.selectedRow(), std::optional<int>(30));
    EXPECT_EQ(view.focusedRow(), std::optional<int>(30));
    EXPECT_EQ(view.indexAt(itemAt(30).center()).row(), 30);
}
