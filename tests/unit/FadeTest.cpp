// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSystemVersion.h"
#include "QtPrinters.h"
#include "RecordingWindows.h"
#include "TestNames.h"
#include "VirtualClock.h"

#include "gui/lumtrans.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// from, from + by, ... up to and including `to`.
std::vector<int> steps(int from, int to, int by)
{
    // The sign of `by` picks the comparison, so a falling run needs a negative stride. The far end
    // appears only if the stride lands on it: steps(249, 124, -5) makes 26 values ending in
    // exactly 124. A stride of 0 with `from` at or above `to` would never finish.
    std::vector<int> values;
    for (int value = from; by > 0 ? value <= to : value >= to; value += by)
        values.push_back(value);
    return values;
}

// Takes the left operand by value, so it can be extended and returned without touching the
// caller's vector. Argument-dependent lookup would search only std for these operands, so this
// overload works just where ordinary lookup reaches it, as it does throughout this file.
std::vector<int> operator+(std::vector<int> values, const std::vector<int>& more)
{
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

std::vector<int> toVector(const QList<int>& values)
{
    return {values.begin(), values.end()};
}

/// One window and a transparency component on a virtual clock.
class Fades : public testing::Test {
protected:
    Fades()
    {
        // The object name is the key the tests pass to alphasOf, while WinHandle is matched
        // against the title, so the two are kept different.
        window.setObjectName(QStringLiteral("window"));
        window.setWindowTitle(QStringLiteral("Some window"));
        // Platform is given addresses, not copies. A test can therefore assign a new value to
        // `version` halfway through and the component sees it on its next look.
        platform.clock = &clock;
        platform.systemVersion = &version;
        platform.windows = &windows;
        // Keeps real Qt events out of the waits, so that rounds are only counted; the one test
        // that needs delivery turns this back on.
        clock.runsEvents = false;
    }

    FakeSystemVersion version = FakeSystemVersion::translucent();
    VirtualClock clock;
    RecordingWindows windows;
    // Declared after the three fakes it points to, so it is destroyed before them.
    Platform platform;
    QWidget window;
};

enum class Fade { In, Out };

// One fade and the alphas expected from it. The numbers are plain ints so the tables can be
// written freely, but run() narrows them to bytes, so they must stay within 0 to 255.
struct FadeCase {
    const char* what;
    Fade fade;
    int ceiling;
    // Fade::In starts from this value without applying it; Fade::Out uses it as the level at which
    // to stop.
    int startOrFloor;
    int step;
    std::vector<int> alphas;
};

class FadeSequences : public Fades, public testing::WithParamInterface<FadeCase> {};

void run(Tlumtrans& lumtrans, QWidget* window, const FadeCase& fade)
{
    const auto ceiling = static_cast<std::uint8_t>(fade.ceiling);
    const auto other = static_cast<std::uint8_t>(fade.startOrFloor);
    const auto step = static_cast<std::uint8_t>(fade.step);
    if (fade.fade == Fade::In)
        lumtrans.FadeIn(window, ceiling, other, step);
    else
        lumtrans.FadeOut(window, ceiling, other, step);
}

} // namespace

TEST_P(FadeSequences, ApplyTheirAlphasInOrderWithOneWaitPerStep)
{
    SCOPED_TRACE(GetParam().what);
    Tlumtrans lumtrans(nullptr, platform);
    ASSERT_TRUE(lumtrans.Active);
    run(lumtrans, &window, GetParam());

    EXPECT_EQ(toVector(windows.alphasOf(QStringLiteral("window"))), GetParam().alphas);
    // Counts changes to all windows, so a stray change to another one would fail here even though
    // the named window's list matches.
    EXPECT_EQ(windows.changes.size(), static_cast<qsizetype>(GetParam().alphas.size()));
    // Each wait ends at the counter's next advance: one round of events.
    EXPECT_EQ(clock.eventRounds, static_cast<int>(GetParam().alphas.size()));
    // back() on an empty vector is undefined, and several edge cases expect no alphas.
    if (!GetParam().alphas.empty()) {
        EXPECT_DOUBLE_EQ(window.windowOpacity(), GetParam().alphas.back() / 255.0);
    }
}

TEST_P(FadeSequences, TakeTheSameTimeWhereNothingCanBeTranslucent)
{
    SCOPED_TRACE(GetParam().what);
    version = FakeSystemVersion(2, 6);
    Tlumtrans lumtrans(nullptr, platform);
    // On 2.6 the flag starts false. Setting it by hand leaves the version test as the only thing
    // that can stop the changes, while the waits must still add up to one per step.
    lumtrans.Active = true; // as the main window stores it
    run(lumtrans, &window, GetParam());

    EXPECT_TRUE(windows.changes.isEmpty());
    EXPECT_EQ(clock.eventRounds, static_cast<int>(GetParam().alphas.size()));
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

// A ceiling of 255 counts as 254, so deactivation begins at 254 - 5 = 249. At 129 it is still
// above the floor of 127, so one more step is taken, to 124. With a floor of 1, the value 4 is
// still above it and 4 - 5 = -1 wraps to 255, which leaves the closing window opaque at the end.
INSTANTIATE_TEST_SUITE_P(
    CallSites, FadeSequences,
    testing::Values(FadeCase{"activation", Fade::In, 255, 120, 5, steps(125, 255, 5)},
                    FadeCase{"deactivation", Fade::Out, 255, 127, 5, steps(249, 124, -5)},
                    FadeCase{"main window closes", Fade::Out, 255, 1, 5,
                             steps(249, 4, -5) + std::vector<int>{255}},
                    FadeCase{"conversation, board, options cancel", Fade::Out, 255, 0, 10,
                             steps(244, 4, -10) + std::vector<int>{250}},
                    FadeCase{"options ok", Fade::Out, 255, 1, 10,
                             steps(244, 4, -10) + std::vector<int>{250}}),
    tolvex::test::NamedBy<&FadeCase::what>());

// The bound is tested before each step, which is why starting on it or beyond it gives an empty
// list. Alphas wrap as bytes: 250 + 7 = 257 is applied as 1, and 100 - 200 = -100 as 156. The
// wrapped value does not restart the fade: after 1 the fade-in ends, though 1 is far below the
// ceiling.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FadeSequences,
    testing::Values(
        FadeCase{"in from 254: the ceiling counts as 254", Fade::In, 255, 254, 5, {}},
        FadeCase{"in from 255", Fade::In, 255, 255, 5, {}},
        FadeCase{"out to 254", Fade::Out, 255, 254, 5, {}},
        FadeCase{"out to 255", Fade::Out, 255, 255, 5, {}},
        FadeCase{"in with the ceiling below the start", Fade::In, 100, 150, 5, {}},
        FadeCase{"out with the ceiling below the floor", Fade::Out, 100, 150, 5, {}},
        FadeCase{"out landing on the floor stops there", Fade::Out, 255, 4, 10, steps(244, 4, -10)},
        FadeCase{"in landing on the ceiling stops there", Fade::In, 200, 100, 10,
                 steps(110, 200, 10)},
        FadeCase{"in from 253 overshoots to 255", Fade::In, 255, 253, 2, {255}},
        FadeCase{"in passing 255 wraps", Fade::In, 255, 250, 7, {1}},
        FadeCase{"in with one big step", Fade::In, 255, 0, 255, {255}},
        FadeCase{"out below 0 wraps", Fade::Out, 100, 50, 200, {156}},
        FadeCase{"a step of 0 never moves, so nothing is done", Fade::In, 255, 120, 0, {}},
        FadeCase{"nor out", Fade::Out, 255, 0, 0, {}}),
    tolvex::test::NamedBy<&FadeCase::what>());

TEST_F(Fades, AFadeOutNestedInAFadeInRunsWholeThenTheFadeInGoesOn)
{
    Tlumtrans lumtrans(nullptr, platform);
    // The application loses activation while the third step of the fade-in
    // waits.
    clock.duringEvents = [&](int round) {
        // Matching a single round keeps this to one nested fade-out.
        if (round == 3)
            lumtrans.FadeOut(&window, 255, 127, 5);
    };
    lumtrans.FadeIn(&window, 255, 120, 5);

    // After the nested fade leaves the window at 124, the outer one continues with 140, the
    // successor of its own 135. Each fade therefore keeps its own position and does not read it
    // back from the window.
    EXPECT_EQ(toVector(windows.alphasOf(QStringLiteral("window"))),
              steps(125, 135, 5) + steps(249, 124, -5) + steps(140, 255, 5));
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

namespace {

struct WaitCase {
    const char* what;
    // One reading sets the mark and each round takes one more, so a row's `rounds` is the length
    // of this list minus one.
    std::vector<std::uint32_t> ticks; ///< the mark's reading, then one per round
    int rounds;
};

class StepWait : public Fades, public testing::WithParamInterface<WaitCase> {};

} // namespace

TEST_P(StepWait, EndsOnceTheCounterHasPassedTheMarkByOne)
{
    SCOPED_TRACE(GetParam().what);
    for (std::uint32_t tick : GetParam().ticks)
        clock.scriptedTicks.enqueue(tick);
    // Starting at 249 with a step of 5 reaches 254, where the ceiling of 255 already counts as
    // met, so all scripted ticks belong to a single wait.
    Tlumtrans lumtrans(nullptr, platform);
    // A fade of exactly one step: one wait.
    lumtrans.FadeIn(&window, 255, 249, 5);

    EXPECT_EQ(toVector(windows.alphasOf(QStringLiteral("window"))), std::vector<int>{254});
    EXPECT_EQ(clock.eventRounds, GetParam().rounds);
    // An empty queue shows that the wait took the mark and one reading per round, with none left
    // over.
    EXPECT_TRUE(clock.scriptedTicks.isEmpty());
}

// The rows fit a limit of mark + 1 held as a signed 32-bit number, which an unsigned reading must
// exceed. From mark 1000 the limit is 1001, so 1001 still waits and 1002 ends it. From 0x7FFFFFFF
// the limit turns negative, so the first reading is already above it. From 0xFFFFFFFF the limit is
// 0, so 0 waits and 1 ends it.
INSTANTIATE_TEST_SUITE_P(
    TickCounter, StepWait,
    testing::Values(
        WaitCase{"a counter that moves by 1 needs 2", {1000, 1001, 1002}, 2},
        WaitCase{"a counter that stands still waits", {1000, 1000, 1000, 1016}, 3},
        WaitCase{"events always run at least once", {1000, 5000}, 1},
        WaitCase{"mark at the top of the signed range", {0x7FFFFFFE, 0x7FFFFFFF, 0x80000000}, 2},
        WaitCase{"mark past it: the first reading ends the wait", {0x7FFFFFFF, 0x7FFFFFFF}, 1},
        WaitCase{"mark in the upper half ends at once", {0xFFFFFFF0, 0xFFFFFFF0}, 1},
        WaitCase{"mark wrapped to 0", {0xFFFFFFFF, 0, 1}, 2}),
    tolvex::test::NamedBy<&WaitCase::what>());

// Active stays true from construction here, so 150 and 140 are dropped by the version test alone,
// and 100 gets through once the version allows it again.
TEST_F(Fades, TheTranslucencyTestIsMadeAnewAtEverySetAlpha)
{
    Tlumtrans lumtrans(nullptr, platform);
    lumtrans.SetAlpha(&window, 200);
    version = FakeSystemVersion(2, 6);
    lumtrans.SetAlpha(&window, 150);
    version = FakeSystemVersion(1, 5);
    lumtrans.SetAlpha(&window, 140);
    version = FakeSystemVersion::translucent();
    lumtrans.SetAlpha(&window, 100);

    EXPECT_EQ(windows.alphasOf(QStringLiteral("window")), (QList<int>{200, 100}));
}

TEST_F(Fades, ActiveStartsTrueOnlyWhereTranslucencyIsOfferedAndGatesEveryChange)
{
    struct Case {
        FakeSystemVersion version;
        bool active;
    };
    const Case cases[] = {{{2, 5}, true}, {{2, 6}, false}, {{2, 4}, false}, {{1, 5}, false}};
    for (const Case& testCase : cases) {
        // Must be set before the component is built, because Active takes its starting value in
        // the constructor.
        version = testCase.version;
        const Tlumtrans lumtrans(nullptr, platform);
        EXPECT_EQ(lumtrans.Active, testCase.active)
            << lumtrans.GetWindowsVersionName().toStdString();
    }

    version = FakeSystemVersion(2, 6);
    Tlumtrans lumtrans(nullptr, platform);
    // A later change of version does not switch Active on; both the flag and the version must
    // allow a change, so 90 is lost and 80 is applied.
    version = FakeSystemVersion::translucent();
    lumtrans.SetAlpha(&window, 90); // not active: nothing
    lumtrans.Active = true;
    lumtrans.SetAlpha(&window, 80);
    EXPECT_EQ(windows.alphasOf(QStringLiteral("window")), QList<int>{80});
}

TEST_F(Fades, NoWindowMeansTheWindowTitledWinHandle)
{
    QWidget main;
    main.setObjectName(QStringLiteral("FrmMain"));
    main.setWindowTitle(QStringLiteral("Tolvex, Build 358"));
    Tlumtrans lumtrans(nullptr, platform);

    lumtrans.WinHandle = QStringLiteral("Tolvex, Build 358");
    lumtrans.SetAlpha(nullptr, 77);
    // Differs from the title only in letter case and must still find the window.
    lumtrans.WinHandle = QStringLiteral("TOLVEX, build 358");
    lumtrans.SetAlpha(nullptr, 78);
    EXPECT_EQ(windows.alphasOf(QStringLiteral("FrmMain")), (QList<int>{77, 78}));
    EXPECT_DOUBLE_EQ(main.windowOpacity(), 78 / 255.0);

    // No such window: the change goes nowhere, and nothing is said.
    bool errorRaised = false;
    lumtrans.OnError = [&](const QString&) { errorRaised = true; };
    lumtrans.WinHandle = QStringLiteral("No window has this title");
    lumtrans.SetAlpha(nullptr, 10);
    EXPECT_FALSE(errorRaised);
    EXPECT_DOUBLE_EQ(main.windowOpacity(), 78 / 255.0);
    // The fixture's window is open to the search too, and must not be picked as a fallback.
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    // A fade given no window fades the one WinHandle names.
    lumtrans.WinHandle = main.windowTitle();
    lumtrans.FadeOut(nullptr, 255, 127, 5);
    // Two changes come from the SetAlpha calls above, and 26 from the fade, which runs 249, 244,
    // ... 124.
    EXPECT_EQ(windows.alphasOf(QStringLiteral("FrmMain")).size(), 2 + 26);
    EXPECT_DOUBLE_EQ(main.windowOpacity(), 124 / 255.0);
}

TEST_F(Fades, AWindowSystemThatRefusesRaisesOnErrorAndTheFadeGoesOn)
{
    Tlumtrans lumtrans(nullptr, platform);
    windows.refuse = true;
    lumtrans.SetAlpha(&window, 50); // no handler: nothing escapes

    QStringList errors;
    lumtrans.OnError = [&](const QString& errormsg) { errors << errormsg; };
    lumtrans.FadeOut(&window, 255, 0, 10);
    // One error per step: 25 alphas from 244 down to 4, then the wrapped 250. A refusal neither
    // ends the fade nor skips its wait.
    EXPECT_EQ(errors.size(), 26);
    EXPECT_EQ(errors.constFirst(), QStringLiteral("unable to make Alpha layer"));
    EXPECT_EQ(clock.eventRounds, 26);
}

TEST_F(Fades, LoadedRaisesOnStartedWhenAssigned)
{
    Tlumtrans lumtrans(nullptr, platform);
    lumtrans.Loaded(); // none assigned
    int started = 0;
    lumtrans.OnStarted = [&] { ++started; };
    lumtrans.Loaded();
    // Only the second call counts, since the first came before the handler was assigned.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(lumtrans.GetWindowsVersionName(), QStringLiteral("Windows NT 5"));
}

TEST_F(Fades, PendingEventsRunBetweenSteps)
{
    clock.runsEvents = true;
    int delivered = 0;
    // Queued, so the lambda can run only when events are processed. A direct call would run at
    // once and prove nothing about the wait inside the fade.
    QMetaObject::invokeMethod(
        &window, [&] { ++delivered; }, Qt::QueuedConnection);
    Tlumtrans lumtrans(nullptr, platform);
    lumtrans.FadeIn(&window, 255, 249, 5);
    EXPECT_EQ(delivered, 1);
}
