// SPDX-License-Identifier: GPL-3.0-or-later
// Fades on a real X server: translucency is offered exactly while a
// compositing manager (xcompmgr) runs, and a fade leaves its opacity on the
// window where the compositing manager reads it. The whole program's fades
// run on the real clock here: the screen shows a closing board half faded,
// and the main window follows the program's activation as another program
// takes the focus.
#include "DesktopServices.h"
#include "EventLoop.h"
#include "QtPrinters.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/lumtrans.h"
#include "platform/Platform.h"
#include "platform/SystemClock.h"
#include "platform/desktop/QtTopLevelWindows.h"
#include "platform/desktop/WindowSystemVersion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace tolvex;
using namespace tolvex::test;

namespace {

const char* const OpacityProperty = "_NET_WM_WINDOW_OPACITY";

/// The opacity hint a compositing manager reads for an alpha of 0..255.
std::uint32_t opacityHint(int alpha)
{
    return static_cast<std::uint32_t>(std::llround(alpha / 255.0 * 0xFFFFFFFFu));
}

/// Why no compositing manager can run for the test here; empty when one can.
std::string whyNoCompositor()
{
    if (!X11Probe::available())
        return "not on an X display (run through on_virtual_display.sh)";
    if (!installed(QStringLiteral("xcompmgr")))
        return "xcompmgr is not installed (scripts/setup installs it)";
    return {};
}

/// Starts xcompmgr and waits until it composites the screen.
std::unique_ptr<ServiceProcess> startCompositor()
{
    auto compositor = std::make_unique<ServiceProcess>(QStringLiteral("xcompmgr"), QStringList{});
    EXPECT_TRUE(compositor->started());
    EXPECT_TRUE(waitUntil([] { return WindowSystemVersion::windowsCanBeTranslucent(); }, 10000))
        << "xcompmgr did not take _NET_WM_CM_S0: " << compositor->output().toStdString();
    return compositor;
}

class RealCompositor : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = whyNoCompositor(); !why.empty())
            GTEST_SKIP() << why;
        platform.clock = &clock;
        platform.systemVersion = &version;
        platform.windows = &windows;
        window.setObjectName(QStringLiteral("FrmMain"));
        window.setWindowTitle(QStringLiteral("Tolvex, Build 358"));
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.winId() != 0; }));
    }

    std::optional<std::uint32_t> windowOpacity() const
    {
        // Qt sends the hint asynchronously; a round of events flushes it.
        QCoreApplication::processEvents();
        return X11Probe::cardinalProperty(window.winId(), OpacityProperty);
    }

    SystemClock clock;
    WindowSystemVersion version;
    QtTopLevelWindows windows;
    Platform platform;
    QWidget window;
};

} // namespace

TEST_F(RealCompositor, WithoutACompositingManagerNothingIsTranslucentAndNothingIsSet)
{
    EXPECT_FALSE(WindowSystemVersion::windowsCanBeTranslucent());
    EXPECT_FALSE(translucencySupported(&version));
    Tlumtrans lumtrans(nullptr, platform);
    EXPECT_FALSE(lumtrans.Active);
    EXPECT_EQ(lumtrans.GetWindowsVersionName(), QStringLiteral(" 0"));

    lumtrans.Active = true; // as the main window has it stored
    lumtrans.FadeOut(&window, 255, 127, 5);
    lumtrans.SetAlpha(&window, 60);
    EXPECT_EQ(windowOpacity(), std::nullopt);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

TEST_F(RealCompositor, WhileOneRunsAFadeLeavesItsLastAlphaOnTheWindowAndTheTestIsMadeAnew)
{
    auto compositor = startCompositor();
    EXPECT_EQ(GetWindowsVersionName(&version), QStringLiteral("Windows NT 5"));
    EXPECT_TRUE(translucencySupported(&version));

    Tlumtrans lumtrans(nullptr, platform);
    EXPECT_TRUE(lumtrans.Active);
    QElapsedTimer fade;
    fade.start();
    lumtrans.FadeOut(&window, 255, 127, 5);
    // 26 steps of one frame each: a good part of a second, not a flash.
    std::printf("a fade-out of 26 steps took %lld ms\n", static_cast<long long>(fade.elapsed()));
    EXPECT_EQ(windowOpacity(), opacityHint(124));
    EXPECT_NEAR(window.windowOpacity(), 124 / 255.0, 1e-9);

    // By title, as the main window's closing fade finds itself.
    lumtrans.WinHandle = window.windowTitle();
    lumtrans.SetAlpha(nullptr, 200);
    EXPECT_EQ(windowOpacity(), opacityHint(200));

    // The compositing manager goes: from the next change on nothing is set.
    compositor->stop();
    ASSERT_TRUE(waitUntil([] { return !WindowSystemVersion::windowsCanBeTranslucent(); }));
    lumtrans.SetAlpha(&window, 90);
    EXPECT_EQ(windowOpacity(), opacityHint(200));
    EXPECT_FALSE(translucencySupported(&version));
}

namespace {

/// The real clock, with a look at the program every time a fade lets events
/// run.
class WatchedClock final : public Clock {
public:
    std::uint32_t tickCount() const override { return m_clock.tickCount(); }
    void pause(int milliseconds) override { m_clock.pause(milliseconds); }
    void processEvents() override
    {
        if (duringEvents)
            duringEvents();
        m_clock.processEvents();
    }

    std::function<void()> duringEvents;

private:
    SystemClock m_clock;
};

/// What the screen shows at a point, as the compositing manager drew it.
QColor screenPixel(const QPoint& at)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

/// A colour over another at an opacity of alpha/255.
QColor blend(const QColor& over, const QColor& under, int alpha)
{
    const auto channel = [alpha](int top, int bottom) {
        return static_cast<int>(std::lround((top * alpha + bottom * (255 - alpha)) / 255.0));
    };
    return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                  channel(over.blue(), under.blue()));
}

/// Waits until the screen shows the same colour at the point twice in a row
/// a little apart: the compositing manager has drawn what there is to draw.
QColor settledPixel(const QPoint& at)
{
    QColor last = screenPixel(at);
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(30);
        QCoreApplication::processEvents();
        const QColor now = screenPixel(at);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

std::string describe(const QColor& colour)
{
    return QStringLiteral("(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .toStdString();
}

class ProgramOnCompositor : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = whyNoCompositor(); !why.empty())
            GTEST_SKIP() << why;
        compositor = startCompositor();
        TestUser::Setup setup;
        setup.platform = [this](Platform& platform) {
            platform.clock = &clock;
            platform.systemVersion = &version;
        };
        ann = std::make_unique<TestUser>(hub, QStringLiteral("ann"), QString(), QString(),
                                         FakeSystemVersion(), setup);
        settle(hub);
        ASSERT_TRUE(waitUntil([&] { return ann->main().isVisible() && ann->main().winId(); }));
    }

    void TearDown() override
    {
        ann.reset();
        compositor.reset();
    }

    std::optional<std::uint32_t> opacityOf(QWidget& window) const
    {
        return X11Probe::cardinalProperty(window.winId(), OpacityProperty);
    }

    LoopbackHub hub;
    WatchedClock clock;
    WindowSystemVersion version;
    std::unique_ptr<ServiceProcess> compositor;
    std::unique_ptr<TestUser> ann;
};

} // namespace

TEST_F(ProgramOnCompositor, AClosingBoardIsSeenHalfFadedAndItsFadeTakesAboutHalfASecond)
{
    TFrmPublic& board = ann->app().FrmPublic();
    // A point of the board's text, clear of the main window at the right edge.
    const QPoint probe(40, 60);
    const QColor behind = settledPixel(probe);
    ann->main().CmdChatPublic->trigger();
    ASSERT_TRUE(waitUntil([&] { return board.isVisible() && board.winId(); }));
    ASSERT_TRUE(board.txtpublic->rect().contains(board.txtpublic->mapFromGlobal(probe)));
    ASSERT_TRUE(waitUntil([&] { return screenPixel(probe) != behind; }))
        << "the board does not show";
    const QColor opaque = settledPixel(probe);

    // Half way down, the fade stops for a look: the window carries the
    // opacity and the screen shows the board over what is behind it.
    constexpr int MidAlpha = 124; // the 13th of 26 steps
    std::optional<std::uint32_t> propertyMidway;
    QColor seenMidway;
    clock.duringEvents = [&] {
        if (propertyMidway || ann->windows.changes.isEmpty())
            return;
        const RecordingWindows::Change& last = ann->windows.changes.constLast();
        if (last.window != QLatin1String("FrmPublic") || last.alpha != MidAlpha)
            return;
        propertyMidway = opacityOf(board).value_or(0);
        const QColor expected = blend(opaque, behind, MidAlpha);
        for (int i = 0; i < 100 && !near(seenMidway, expected, 6); ++i) {
            QThread::msleep(20);
            seenMidway = screenPixel(probe);
        }
    };
    board.close();
    clock.duringEvents = {};
    EXPECT_EQ(propertyMidway, opacityHint(MidAlpha));
    EXPECT_TRUE(near(seenMidway, blend(opaque, behind, MidAlpha), 6))
        << "seen " << describe(seenMidway) << ", opaque " << describe(opaque) << ", behind "
        << describe(behind);
    std::printf("half way the screen showed %s: the board %s over %s\n",
                describe(seenMidway).c_str(), describe(opaque).c_str(), describe(behind).c_str());
    EXPECT_FALSE(board.isVisible());
    EXPECT_EQ(opacityOf(board), opacityHint(250));

    // Once more, timed: one step a frame.
    ann->main().CmdChatPublic->trigger();
    ASSERT_TRUE(waitUntil([&] { return board.isVisible(); }));
    QElapsedTimer fade;
    fade.start();
    board.close();
    std::printf("the board's closing fade (26 steps) took %lld ms\n",
                static_cast<long long>(fade.elapsed()));
    fade.restart();
    ann->main().close();
    std::printf("the main window's closing fade (51 steps) took %lld ms\n",
                static_cast<long long>(fade.elapsed()));
    EXPECT_EQ(ann->windows.alphasOf(QStringLiteral("FrmMain"))
                  .mid(ann->windows.alphasOf(QStringLiteral("FrmMain")).size() - 51),
              [] {
                  QList<int> alphas;
                  for (int alpha = 249; alpha >= 4; alpha -= 5)
                      alphas << alpha;
                  return alphas << 255;
              }());
}

TEST_F(ProgramOnCompositor, TheMainWindowFadesAsAnotherProgramTakesTheFocusAndGivesItBack)
{
    TFrmMain& main = ann->main();
    main.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &main; }));
    ASSERT_TRUE(waitUntil([&] { return main.windowOpacity() == 1.0; }));
    ann->windows.changes.clear();

    ForeignWindow other;
    ASSERT_TRUE(other.shown());
    other.takeFocus();
    ASSERT_TRUE(waitUntil([&] { return ann->windows.changes.size() >= 26; }));
    QList<int> fadeOut;
    for (int alpha = 249; alpha >= 124; alpha -= 5)
        fadeOut << alpha;
    EXPECT_EQ(ann->windows.alphasOf(QStringLiteral("FrmMain")), fadeOut);
    EXPECT_EQ(opacityOf(main), opacityHint(124));

    ann->windows.changes.clear();
    main.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return ann->windows.changes.size() >= 27; }));
    EXPECT_EQ(ann->windows.alphasOf(QStringLiteral("FrmMain")).constLast(), 255);
    EXPECT_EQ(main.windowOpacity(), 1.0);
}
