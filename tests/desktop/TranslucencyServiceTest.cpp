// SPDX-License-Identifier: GPL-3.0-or-later
// Fades on a real X server: translucency is offered exactly while a
// compositing manager (xcompmgr) runs, and a fade leaves its opacity on the
// window where the compositing manager reads it.
#include "DesktopServices.h"
#include "EventLoop.h"
#include "QtPrinters.h"

#include "desktop/lumtrans.h"
#include "platform/Platform.h"
#include "platform/QtTopLevelWindows.h"
#include "platform/SystemClock.h"
#include "platform/WindowSystemVersion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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

class RealCompositor : public testing::Test {
protected:
    void SetUp() override
    {
        if (!X11Probe::available())
            GTEST_SKIP() << "not on an X display (run through on_virtual_display.sh)";
        if (!installed(QStringLiteral("xcompmgr")))
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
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

    std::unique_ptr<ServiceProcess> startCompositor()
    {
        auto compositor =
            std::make_unique<ServiceProcess>(QStringLiteral("xcompmgr"), QStringList{});
        EXPECT_TRUE(compositor->started());
        EXPECT_TRUE(waitUntil([] { return WindowSystemVersion::windowsCanBeTranslucent(); }, 10000))
            << "xcompmgr did not take _NET_WM_CM_S0: " << compositor->output().toStdString();
        return compositor;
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
