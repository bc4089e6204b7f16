// SPDX-License-Identifier: GPL-3.0-or-later
//
// Where a docked window stands among the strips that panels and other docked
// windows reserve, and which strip it reserves itself.
#include "TestNames.h"

#include "platform/desktop/ScreenReservations.h"

#include <ostream>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

const QRect Screen(0, 0, 1024, 768);

ReservingWindow panel(ScreenStrip strip)
{
    return {false, {strip}};
}

ReservingWindow docked(ScreenStrip strip)
{
    return {true, {strip}};
}

struct AreaCase {
    const char* name;
    ScreenSide side;
    QList<ReservingWindow> others;
    QRect area;
    /// The whole desktop, where it is more than the screen.
    QRect desktop = Screen;
};

void PrintTo(const AreaCase& c, std::ostream* out)
{
    *out << c.name;
}

class DockingAreas : public ::testing::TestWithParam<AreaCase> {};

} // namespace

TEST_P(DockingAreas, LeaveOutWhatOthersReserve)
{
    const AreaCase& c = GetParam();
    const QRect desktop = c.desktop;
    EXPECT_EQ(dockingArea(Screen, desktop, c.side, c.others), c.area);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, DockingAreas, ::testing::Values(
    AreaCase{"NothingReserved", ScreenSide::Right, {}, Screen},
    AreaCase{"PanelAtTheBottom", ScreenSide::Right,
             {panel({ScreenSide::Bottom, 30, 0, 1023})}, QRect(0, 0, 1024, 738)},
    AreaCase{"PanelAtTheSameEdge", ScreenSide::Right,
             {panel({ScreenSide::Right, 60, 0, 199})}, QRect(0, 0, 964, 768)},
    AreaCase{"OlderWholeEdgeFormAndPartialForm", ScreenSide::Top,
             {panel({ScreenSide::Left, 40, 0, 767}), panel({ScreenSide::Top, 24, 0, 1023})},
             QRect(40, 24, 984, 744)},
    // Copies docked at the same edge stand over each other: none chases another.
    AreaCase{"AnotherCopysWindowAtTheSameEdge", ScreenSide::Right,
             {docked({ScreenSide::Right, 257, 0, 767})}, Screen},
    // The main window at the right runs from top to bottom past the board...
    AreaCase{"BoardAtTheTopBesideTheMainWindow", ScreenSide::Right,
             {docked({ScreenSide::Top, 147, 0, 766})}, Screen},
    // ... and the board ends beside it.
    AreaCase{"MainWindowBesideTheBoard", ScreenSide::Top,
             {docked({ScreenSide::Right, 257, 0, 767})}, QRect(0, 0, 767, 768)},
    AreaCase{"BoardAtTheOtherEdge", ScreenSide::Top,
             {docked({ScreenSide::Bottom, 147, 0, 1023})}, QRect(0, 0, 1024, 621)},
    AreaCase{"PanelOnAnotherScreen", ScreenSide::Right,
             {panel({ScreenSide::Right, 60, 0, 767})}, Screen, QRect(0, 0, 2048, 768)},
    AreaCase{"PanelAlongAnotherStretchOfTheEdge", ScreenSide::Right,
             {panel({ScreenSide::Top, 30, 1024, 2047})}, Screen, QRect(0, 0, 2048, 768)},
    AreaCase{"StripsThatLeaveNothing", ScreenSide::Right,
             {panel({ScreenSide::Left, 600, 0, 767}), panel({ScreenSide::Right, 600, 0, 767})},
             Screen}
), NamedBy<&AreaCase::name>());
// clang-format on

TEST(DockedWindowStrips, CountFromTheDesktopsEdgeAlongTheWindow)
{
    EXPECT_EQ(stripOfDockedWindow(ScreenSide::Right, QRect(767, 0, 257, 768), Screen, Screen),
              (ScreenStrip{ScreenSide::Right, 257, 0, 767}));
    EXPECT_EQ(stripOfDockedWindow(ScreenSide::Top, QRect(0, 0, 767, 147), Screen, Screen),
              (ScreenStrip{ScreenSide::Top, 147, 0, 766}));
    EXPECT_EQ(stripOfDockedWindow(ScreenSide::Bottom, QRect(0, 621, 1024, 147), Screen, Screen),
              (ScreenStrip{ScreenSide::Bottom, 147, 0, 1023}));
    // A reservation counts from the desktop's edge: on a screen left of
    // another it would cover the other screen too, and is not made.
    EXPECT_EQ(stripOfDockedWindow(ScreenSide::Right, QRect(767, 0, 257, 768), Screen,
                                  QRect(0, 0, 2048, 768)),
              std::nullopt);
}
