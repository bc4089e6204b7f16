// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon in a real notification area: trayer on a virtual X display,
// clicked with xdotool as a user would.
#include "DesktopServices.h"
#include "EventLoop.h"
#include "QtPrinters.h"

#include "gui/PopupMenu.h"
#include "gui/TrayIcon.h"
#include "platform/desktop/QtTrayShell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// The widget Qt draws a tray icon in on X11 is a private class, so it can only be recognised by
// its class name among the top-level widgets. Returns null while there is no such widget; the
// pointer is borrowed from Qt and is looked up anew for each check.
QWidget* embeddedIconWindow()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return window;
    }
    return nullptr;
}

class RealTray : public testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the tests may rely on
    // tray and trayShell being set.
    void SetUp() override
    {
        if (!X11Probe::available())
            GTEST_SKIP() << "not on an X display (run through on_virtual_display.sh)";
        for (const char* tool : {"trayer", "xdotool"}) {
            if (!installed(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        }
        host = std::make_unique<ServiceProcess>(
            QStringLiteral("trayer"),
            QStringList{QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"),
                        QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("32"),
                        QStringLiteral("--SetDockType"), QStringLiteral("true")});
        ASSERT_TRUE(host->started());
        // A started process does not yet own the notification area, so the icon is made only once
        // Qt reports a tray.
        ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            << "trayer did not take the notification area: " << host->output().toStdString();

        auto shell = std::make_unique<QtTrayShell>();
        // The raw pointer is taken before the move below, which leaves shell empty. The tray
        // component owns the object from then on, and trayShell only looks at it.
        trayShell = shell.get();
        tray = std::make_unique<TTrayIcon>(nullptr, std::move(shell));
        QPixmap picture(22, 22);
        picture.fill(Qt::darkGreen);
        tray->SetIcon(QIcon(picture));
        tray->SetHint(QStringLiteral("Tolvex!"));
        tray->SetShowHint(true);
        menu.addAction(QStringLiteral("Exit"));
        tray->SetPopupMenu(&menu);
        // Whatever opens the menu, it closes again by itself a moment later.
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] {
            // Kept in the same list as the mouse events, so the tests also check where the menu
            // opens among them.
            events << QStringLiteral("popup");
            // An open menu grabs the mouse, so one left open would swallow the next test click.
            QTimer::singleShot(200, &menu, &QMenu::close);
        });
        const auto record = [this](const char* what, MouseButton button, ShiftState shift, int x,
                                   int y) {
            // Indexed by the value of MouseButton, so the order here must follow the enumerators.
            const char* names[] = {"left", "right", "middle"};
            QString keys;
            // Shift alone is written out; a click with any other modifier reads the same as a
            // plain one, as in "down left -".
            if (shift.testFlag(ShiftKey::Shift))
                keys += QStringLiteral("shift+");
            events << QStringLiteral("%1 %2 %3")
                          .arg(QString::fromLatin1(what),
                               QString::fromLatin1(names[static_cast<int>(button)]),
                               keys.isEmpty() ? QStringLiteral("-") : keys);
            // Filled by presses and releases only: a plain left click leaves three entries in
            // events but two here.
            positions << QPoint(x, y);
        };
        tray->OnMouseDown = [record](QObject*, MouseButton button, ShiftState shift, int x, int y) {
            record("down", button, shift, x, y);
        };
        tray->OnMouseUp = [record](QObject*, MouseButton button, ShiftState shift, int x, int y) {
            record("up", button, shift, x, y);
        };
        tray->OnClick = [this](QObject*) { events << QStringLiteral("click"); };
        tray->OnDblClick = [this](QObject*) { events << QStringLiteral("dblclick"); };
        // Comes last, when the picture, hint, menu and handlers are all in place.
        tray->Loaded();
    }

    /// Waits until the notification area has taken the icon in; returns the
    /// middle of the icon on the screen.
    QPoint embed()
    {
        QWidget* icon = nullptr;
        // A visible widget is not enough: embedding means that the tray has made the icon's window
        // a child of its own, so its X parent is no longer the root window.
        const bool embedded = waitUntil(
            [&] {
                icon = embeddedIconWindow();
                return icon && icon->isVisible() &&
                       X11Probe::parentOf(icon->winId()) != X11Probe::rootWindow();
            },
            10000);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. The null point returned below is what callers test for.
        EXPECT_TRUE(embedded) << "the icon was not embedded in the tray";
        if (!embedded)
            return {};
        // Give the tray a moment to place it.
        QTest::qWait(300);
        const auto* qtIcon = trayShell->findChild<QSystemTrayIcon*>();
        return qtIcon ? qtIcon->geometry().center() : icon->geometry().center();
    }

    /// Clicks with xdotool and waits for the events to come in.
    void click(const QPoint& at, const QStringList& how, qsizetype eventCount)
    {
        // Cleared before the wait, so a straggler from the previous click lands in the new list
        // and fails the comparison.
        events.clear();
        positions.clear();
        // Far enough from the last click that the two make no double click.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        // The pointer is moved and rests 0.2 seconds before the button commands in how run, all in
        // one xdotool call. A failure here leaves only this function, and the test goes on.
        ASSERT_EQ(runTool(QStringLiteral("xdotool"),
                          QStringList{QStringLiteral("mousemove"), QString::number(at.x()),
                                      QString::number(at.y()), QStringLiteral("sleep"),
                                      QStringLiteral("0.2")} +
                              how),
                  0);
        // The result is not checked, because a missing event shows in the caller's comparison of
        // the list.
        waitUntil([&] { return events.size() >= eventCount; }, 5000);
        QTest::qWait(100); // and nothing more comes
    }

    std::unique_ptr<ServiceProcess> host;
    QtTrayShell* trayShell = nullptr;
    TPopupMenu menu;
    // Declared after host and menu and so destroyed before them: the component was given a pointer
    // to menu.
    std::unique_ptr<TTrayIcon> tray;
    QStringList events;
    QList<QPoint> positions;
};

} // namespace

TEST_F(RealTray, TheIconIsEmbeddedWithItsTipAndGoesAgainWhenHidden)
{
    EXPECT_TRUE(trayShell->isAvailable());
    EXPECT_TRUE(tray->AddIcon() == false) << "the icon is there already";
    const QPoint middle = embed();
    EXPECT_FALSE(middle.isNull());
    const auto* qtIcon = trayShell->findChild<QSystemTrayIcon*>();
    ASSERT_NE(qtIcon, nullptr);
    EXPECT_EQ(qtIcon->toolTip(), QStringLiteral("Tolvex!"));
    EXPECT_EQ(qtIcon->contextMenu(), nullptr) << "the component decides when the menu opens";

    // Hiding may destroy Qt's widget or merely hide it, and either counts as gone. DeleteIcon()
    // then has nothing left to remove and returns false.
    tray->SetIconVisible(false);
    EXPECT_TRUE(waitUntil([] {
        QWidget* icon = embeddedIconWindow();
        return !icon || !icon->isVisible();
    }));
    EXPECT_FALSE(tray->DeleteIcon());
}

TEST_F(RealTray, ClicksOnTheIconGiveTheEventsOfTheirMouseMessages)
{
    const QPoint at = embed();
    ASSERT_FALSE(at.isNull());
    const QStringList left{QStringLiteral("click"), QStringLiteral("1")};

    click(at, left, 3);
    EXPECT_EQ(events, (QStringList{"down left -", "click", "up left -"}));
    for (const QPoint& position : std::as_const(positions))
        EXPECT_EQ(position, at) << "events carry the cursor's place on the screen";

    // Two presses 80 ms apart fall within the double-click interval. The first gives down, click
    // and up; the second adds only "dblclick", with no down, click or up of its own, hence four
    // events.
    click(at,
          {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
           QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")},
          4);
    EXPECT_EQ(events, (QStringList{"down left -", "click", "up left -", "dblclick"}));

    // The right button's press is followed by the menu, and no "up right" is expected.
    click(at, {QStringLiteral("click"), QStringLiteral("3")}, 2);
    EXPECT_EQ(events, (QStringList{"down right -", "popup"}));
    EXPECT_EQ(menu.PopupComponent, tray.get());

    click(at, {QStringLiteral("click"), QStringLiteral("2")}, 2);
    EXPECT_EQ(events, (QStringList{"down middle -", "up middle -"}));

    // Shift is pressed and released within the same xdotool call, so it is held for this click
    // alone and does not leak into the next.
    click(at,
          {QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"),
           QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("shift")},
          3);
    EXPECT_EQ(events, (QStringList{"down left shift+", "click", "up left shift+"}));

    // The left button opens the menu only with LeftPopup.
    tray->SetLeftPopup(true);
    // Same click as the first, now with four events: the menu opens between the press and the
    // click.
    click(at, left, 4);
    EXPECT_EQ(events, (QStringList{"down left -", "popup", "click", "up left -"}));
}
