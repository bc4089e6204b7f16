// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window-system questions answered in a Wayland session (weston
// with XWayland, run by on_weston.sh), once on XWayland and once on Wayland
// itself: translucency is offered exactly where a window's opacity shows on
// the screen, as weston's own screenshot of it tells, and windows are docked
// only where the program can place them.
#include "EventLoop.h"

#include "gui/EdgeDock.h"
#include "platform/desktop/WindowPlacement.h"
#include "platform/desktop/WindowSystemVersion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

using namespace tolvex;
using namespace tolvex::test;

namespace {

bool inWestonSession()
{
    return !qEnvironmentVariableIsEmpty("WESTON_SCREEN");
}

/// Weston's picture of its screen, taken with its screenshot protocol.
std::optional<QImage> screenshot()
{
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000))
        return std::nullopt;
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")});
    if (shots.isEmpty())
        return std::nullopt;
    return QImage(QDir(folder.path()).filePath(shots.first()));
}

struct RedPixels {
    int pure = 0;    ///< red alone: drawn opaque
    int reddish = 0; ///< red over the background, blended or not
};

RedPixels countRed(const QImage& image)
{
    RedPixels red;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Nothing of the grey behind it comes through.
            if (pixel.red() >= 200 && pixel.green() < 16 && pixel.blue() < 16)
                ++red.pure;
            if (pixel.red() >= 128 && pixel.red() > pixel.green() + 60 &&
                pixel.red() > pixel.blue() + 60)
                ++red.reddish;
        }
    }
    return red;
}

} // namespace

TEST(WestonSession, TranslucencyIsOfferedExactlyWhereOpacityShows)
{
    if (!inWestonSession())
        GTEST_SKIP() << "needs a weston session (on_weston.sh)";
    if (QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter")).isEmpty())
        GTEST_SKIP() << "weston-screenshooter is not installed (Debian package weston)";

    // A red window asked to be mostly transparent, whatever the program
    // would offer; weston's screen behind it is grey.
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::red);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(300, 200);
    window.show();
    window.setWindowOpacity(0.3);
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }, 10000));

    // Drawn and composed in weston's own time, after its animation of a
    // window that appears: looked at until two pictures agree.
    std::optional<RedPixels> red;
    std::optional<RedPixels> before;
    waitUntil(
        [&] {
            QTest::qWait(300);
            before = red;
            const auto shot = screenshot();
            red = shot ? std::optional(countRed(*shot)) : std::nullopt;
            return red && before && red->reddish >= 300 * 200 / 2 &&
                   red->reddish == before->reddish && red->pure == before->pure;
        },
        15000);
    ASSERT_TRUE(red) << "weston took no screenshot";
    ASSERT_GE(red->reddish, 300 * 200 / 2) << "the window is not on weston's screen";
    const bool opacityShows = red->pure < 100;
    EXPECT_EQ(WindowSystemVersion::windowsCanBeTranslucent(), opacityShows)
        << "on " << QGuiApplication::platformName().toStdString() << ": " << red->pure
        << " pixels pure red of " << red->reddish << " red";
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Weston's window manager claims to composite, so a compositing
        // manager does run: the answer above did not stand on that alone.
        EXPECT_TRUE(WindowSystemVersion::windowManagerRuns());
    }
}

TEST(WestonSession, WindowsAreDockedOnlyWhereTheProgramCanPlaceThem)
{
    if (!inWestonSession())
        GTEST_SKIP() << "needs a weston session (on_weston.sh)";
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    EXPECT_EQ(programPlacesWindows(), !wayland);

    QWidget window;
    window.resize(150, 200);
    EdgeDock dock(window);
    dock.setEdge(EdgeDock::Edge::Right);
    dock.placeBeforeShowing();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }, 10000));
    dock.place();
    QTest::qWait(500);
    if (wayland) {
        // Not made as high as the screen somewhere in its middle.
        EXPECT_EQ(window.size(), QSize(150, 200));
        EXPECT_FALSE(dock.placedSize().isValid());
    } else {
        EXPECT_EQ(window.width(), 150);
        EXPECT_GT(window.height(), 200);
    }
}
