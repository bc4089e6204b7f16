// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window docked at the right edge of the screen on a real window
// system, where a window manager frames the window only after it is shown.
// Run by under_window_manager.sh on a virtual display with a window manager.
#include "EventLoop.h"
#include "TestUser.h"

#include "ConversationDriving.h"
#include "LoopbackHub.h"
#include "gui/FrmChat.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmPublic.h"
#include "gui/HistoryWindow.h"
#include "platform/desktop/QtDialogs.h"
#include "platform/desktop/WindowFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// The window's place as Qt has it with the frame around it as the X server
/// has it. Qt reads a window's frame again only when the window itself moves
/// or changes size, so its own may be one from before the window manager
/// last changed it.
QRect frameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const std::optional<QMargins> margins = handle ? frameFromWindowSystem(*handle) : std::nullopt;
    return margins ? window.geometry().marginsAdded(*margins) : window.frameGeometry();
}

/// The whole window, frame included, stands against the right edge of the
/// screen (or the given column, where a panel stands right of it), from the
/// screen's top to its bottom. Its own reservation is no panel: the work area
/// the window manager tells excludes it.
bool dockedRight(const QWidget& window, std::optional<int> right = std::nullopt)
{
    const QRect screen = window.screen()->geometry();
    const QRect frame = frameOf(window);
    return frame.right() == right.value_or(screen.right()) && frame.top() == screen.top() &&
           frame.bottom() == screen.bottom();
}

/// The window manager has put a frame around the window, as the X server
/// tells (Qt's own idea of the frame may be one read before the window
/// manager sized it).
bool framed(const QWidget& window)
{
    const std::optional<QMargins> margins =
        window.windowHandle() ? frameFromWindowSystem(*window.windowHandle()) : std::nullopt;
    return margins && !margins->isNull();
}

std::string placeOf(const QRect& frame, const QRect& area, const char* areaName = "screen")
{
    return "frame " + std::to_string(frame.left()) + "," + std::to_string(frame.top()) + " to " +
           std::to_string(frame.right()) + "," + std::to_string(frame.bottom()) + ", " + areaName +
           " " + std::to_string(area.left()) + "," + std::to_string(area.top()) + " to " +
           std::to_string(area.right()) + "," + std::to_string(area.bottom());
}

std::string placeOf(const QWidget& window)
{
    return placeOf(frameOf(window), window.screen()->geometry());
}

struct DockingCase {
    const char* what;
    /// What the user does after the program has started docked.
    std::function<void(TestUser&)> act;
};

} // namespace

TEST(DockingUnderAWindowManager, TheFramedWindowStandsAgainstTheRightEdge)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    const DockingCase cases[] = {
        {"at start", [](TestUser&) {}},
        {"after ticking stay on top, which shows the window anew",
         [](TestUser& user) { user.app().FrmOptions().ChkStay->click(); }},
        {"after being dragged away by its title bar",
         [](TestUser& user) {
             // The window manager moves the frame, as a drag does.
             QWindow* window = user.main().windowHandle();
             window->setFramePosition(QPoint(300, 200));
         }},
        {"after releasing it, moving it away and docking it again",
         [](TestUser& user) {
             user.app().FrmOptions().ChkAlign->click();
             user.main().move(40, 30);
             user.app().FrmOptions().ChkAlign->click();
         }},
    };
    for (const DockingCase& docking : cases) {
        SCOPED_TRACE(docking.what);
        LoopbackHub hub;
        // No settings file: the window starts docked.
        TestUser ann(hub, QStringLiteral("ann"));
        TFrmMain& main = ann.main();
        ASSERT_TRUE(waitUntil([&] { return framed(main); }, 10000))
            << "no window manager framed the main window";
        docking.act(ann);
        EXPECT_TRUE(waitUntil([&] { return framed(main) && dockedRight(main); }, 10000))
            << placeOf(main);
    }
}

TEST(DockingUnderAWindowManager, APanelThatAppearsLaterMovesTheDockedWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    ASSERT_TRUE(waitUntil([&] { return framed(main) && dockedRight(main); }, 10000))
        << placeOf(main);
    const int screenRight = main.screen()->geometry().right();

    // A panel at the right edge, 60 wide, as a desktop's panel reserves it.
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.setGeometry(screenRight + 1 - 60, 0, 60, 200);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.windowHandle()->isExposed(); }));
    QProcess::execute(QStringLiteral("xprop"),
                      {QStringLiteral("-id"), QString::number(panel.winId()), QStringLiteral("-f"),
                       QStringLiteral("_NET_WM_STRUT"), QStringLiteral("32c"),
                       QStringLiteral("-set"), QStringLiteral("_NET_WM_STRUT"),
                       QStringLiteral("0, 60, 0, 0")});
    EXPECT_TRUE(waitUntil([&] { return dockedRight(main, screenRight - 60); }, 10000))
        << placeOf(main);

    // And back to the edge once the panel goes.
    panel.close();
    EXPECT_TRUE(waitUntil([&] { return dockedRight(main, screenRight); }, 10000)) << placeOf(main);
}

TEST(BoxesUnderAWindowManager, OpenWholeOnTheScreenWithTheirCaptionWhole)
{
    // What a title bar takes besides its caption: the window manager's icon
    // and buttons.
    constexpr int TitleBarButtons = 80;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    ASSERT_TRUE(waitUntil([&] { return framed(main) && dockedRight(main); }, 10000))
        << placeOf(main);
    // The work area the docked window leaves reaches Qt a moment after the
    // window manager shrinks it: the boxes open as the user meets them then.
    ASSERT_TRUE(waitUntil(
        [&] { return main.screen()->availableGeometry().right() < frameOf(main).left(); }, 10000))
        << placeOf(frameOf(main), main.screen()->availableGeometry(), "work area");

    struct Seen {
        QRect frame;
        QRect available;
        int captionWidth = 0;
        QString text;
    };
    const auto whileOpen = [](Seen& seen) {
        // Looks at the box once the window manager has framed it, then
        // closes it as a user would.
        QTimer::singleShot(0, [&seen] {
            QWidget* box = nullptr;
            waitUntil([&] {
                box = QApplication::activeModalWidget();
                return box && box->windowHandle() && box->windowHandle()->isExposed() &&
                       framed(*box);
            });
            if (!box)
                return;
            // Measured once the window manager has framed the box and the
            // frame keeps still (as the X server has it: Qt keeps the frame it
            // read when the window manager took the box, which may be one from
            // before the window manager sized it, 1 pixel wide).
            QRect last;
            int stillFor = 0;
            waitUntil(
                [&] {
                    const QRect now = framed(*box) ? frameOf(*box) : QRect();
                    stillFor = !now.isNull() && now == last ? stillFor + 1 : 0;
                    last = now;
                    QTest::qWait(100);
                    return stillFor >= 2;
                },
                10000);
            seen.frame = last;
            seen.available = box->screen()->availableGeometry();
            seen.captionWidth = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle());
            if (auto* message = qobject_cast<QMessageBox*>(box))
                seen.text = message->text();
            box->close();
        });
    };

    QtDialogs dialogs;
    Seen busy;
    whileOpen(busy);
    dialogs.messageBox(&main, QStringLiteral("bo (ha)"), QStringLiteral("user is busy!"));
    EXPECT_TRUE(busy.available.contains(busy.frame))
        << placeOf(busy.frame, busy.available, "work area");
    // Room for the caption and the title bar's buttons beside it.
    EXPECT_GE(busy.frame.width(), busy.captionWidth + TitleBarButtons);

    Seen single;
    whileOpen(single);
    dialogs.messageBox(nullptr, QStringLiteral("Error!\n\ronly one instance of Tolvex is allowed!"),
                       QStringLiteral("error initializing."));
    EXPECT_TRUE(single.available.contains(single.frame))
        << placeOf(single.frame, single.available, "work area");
    // One paragraph per line: no empty line from the carriage return.
    EXPECT_EQ(single.text, "Error!\nonly one instance of Tolvex is allowed!");

    Seen input;
    whileOpen(input);
    dialogs.inputBox(&main, QStringLiteral("Send a private message!"), QStringLiteral("Message:"),
                     QString());
    EXPECT_TRUE(input.available.contains(input.frame))
        << placeOf(input.frame, input.available, "work area");
    EXPECT_GE(input.frame.width(), input.captionWidth + TitleBarButtons);
}

namespace {

/// A property of a window as the window manager sees it, read with xprop.
QString windowProperty(const QWidget& window, const char* property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QString::fromLatin1(property)});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

TEST(TitleBarsUnderAWindowManager, OfferOnlyWhatTheWindowAllows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    ASSERT_TRUE(waitUntil([&] { return framed(main) && dockedRight(main); }, 10000));
    // Docked, the main window has a fixed size: nothing to maximise.
    EXPECT_TRUE(waitUntil([&] {
        return !windowProperty(main, "_NET_WM_ALLOWED_ACTIONS")
                    .contains(QStringLiteral("MAXIMIZE"));
    })) << windowProperty(main, "_NET_WM_ALLOWED_ACTIONS").toStdString();

    // The options dialog: a title and a close box, as a tool window has them.
    QString type;
    QString actions;
    bool backAfterMinimising = false;
    TFrmOptions& dialog = ann.app().FrmOptions();
    QTimer::singleShot(0, [&] {
        waitUntil([&] { return dialog.isVisible() && framed(dialog); }, 10000);
        type = windowProperty(dialog, "_NET_WM_WINDOW_TYPE");
        actions = windowProperty(dialog, "_NET_WM_ALLOWED_ACTIONS");
        dialog.windowHandle()->setWindowStates(Qt::WindowMinimized);
        waitUntil([&] { return !dialog.windowHandle()->isExposed(); }, 2000);
        backAfterMinimising = waitUntil(
            [&] { return !dialog.isMinimized() && dialog.windowHandle()->isExposed(); }, 10000);
        dialog.close();
    });
    dialog.ShowModal();
    EXPECT_TRUE(type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"))) << type.toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("MAXIMIZE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("FULLSCREEN"))) << actions.toStdString();
    // Minimised, the modal dialog would hold the program with nothing shown:
    // asked to minimise by the window manager, it comes back.
    EXPECT_TRUE(backAfterMinimising);
}

namespace {

/// The program's windows in the window manager's stacking order, bottom first.
QList<WId> stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    QList<WId> windows;
    const qsizetype hash = text.indexOf(u'#');
    if (hash < 0)
        return windows;
    for (const QString& id : text.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        windows << id.trimmed().toULongLong(nullptr, 16);
    return windows;
}

WId activeWindow()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    xprop.waitForFinished(5000);
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    return text.mid(text.indexOf(u'#') + 1).trimmed().toULongLong(nullptr, 16);
}

} // namespace

TEST(BoxesUnderAWindowManager, OpenAboveTheConversationTheUserIsInAndTakeTheKeyboard)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    TFrmMain& main = ann.main();
    ASSERT_TRUE(waitUntil([&] { return framed(main) && dockedRight(main); }, 10000));
    // A conversation, which stays on top, over the main window, where the user
    // is typing.
    doubleClickEntry(main.LstNetwork, QStringLiteral("ann"));
    ASSERT_EQ(main.ChatWindows().size(), 1);
    TFrmChat* chat = main.ChatWindows().first();
    chat->move(frameOf(main).center() - QPoint(chat->width() / 2, chat->height() / 2));
    chat->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return framed(*chat) && activeWindow() == chat->winId(); }));
    chat->txtsend->setFocus();

    struct Seen {
        bool typeIntoIt = false;
        bool above = false;
        bool active = false;
        bool closedByKeyboard = false;
    };
    const auto whileOpen = [&](Seen& seen, auto closeAnyway) {
        QTimer::singleShot(0, [&seen, chat, closeAnyway] {
            QWidget* box = nullptr;
            waitUntil([&] {
                box = QApplication::activeModalWidget();
                return box && box->windowHandle() && box->windowHandle()->isExposed() &&
                       framed(*box);
            });
            if (!box)
                return;
            seen.above = waitUntil([&] {
                const QList<WId> order = stacking();
                return order.indexOf(box->winId()) > order.indexOf(chat->winId());
            });
            if (!seen.above)
                qWarning() << "stacking" << stacking() << "box" << box->winId() << "conversation"
                           << chat->winId();
            seen.active = waitUntil([&] { return activeWindow() == box->winId(); });
            // What the user types next reaches the box, which they see: a
            // blank presses its button.
            if (seen.active && seen.typeIntoIt) {
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("type"), QStringLiteral("more ")});
                seen.closedByKeyboard = waitUntil([&] { return !box->isVisible(); }, 3000);
            }
            if (box->isVisible())
                closeAnyway(box);
        });
    };

    QtDialogs dialogs;
    Seen busy{true};
    whileOpen(busy, [](QWidget* box) { box->close(); });
    dialogs.messageBox(&main, QStringLiteral("bob (in a meeting)"),
                       QStringLiteral("user is busy!"));
    EXPECT_TRUE(busy.above) << "the busy box opened below the conversation";
    EXPECT_TRUE(busy.active) << "the busy box has not the keyboard";
    EXPECT_TRUE(busy.closedByKeyboard);
    EXPECT_EQ(chat->txtsend->text(), QString()) << "typing went into the conversation";

    // The options dialog, opened from the main window while the conversation
    // covers it.
    main.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == main.winId(); }));
    Seen options;
    whileOpen(options, [](QWidget* box) { box->close(); });
    main.Options1->trigger();
    EXPECT_TRUE(options.above) << "the options dialog opened below the conversation";
    EXPECT_TRUE(options.active) << "the options dialog has not the keyboard";

    // A question whose "Yes" cannot be undone: above the conversation too,
    // and a key pressed in haste answers "No".
    chat->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == chat->winId(); }));
    Seen question{true};
    whileOpen(question, [](QWidget* box) { box->close(); });
    const bool yes = dialogs.questionBox(&main, QStringLiteral("Delete every line?"),
                                         QStringLiteral("Clear history"));
    EXPECT_TRUE(question.above) << "the question opened below the conversation";
    EXPECT_TRUE(question.active) << "the question has not the keyboard";
    EXPECT_TRUE(question.closedByKeyboard);
    EXPECT_FALSE(yes);

    // The History window, asked for with the keyboard in the conversation:
    // above it, and what the user types next is searched for.
    chat->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == chat->winId(); }));
    chat->txtsend->setFocus();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+h")});
    HistoryWindow* history = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        history = ann.app().historyWindow();
        return history && history->isVisible() && framed(*history);
    }));
    EXPECT_TRUE(waitUntil([&] {
        const QList<WId> order = stacking();
        return order.indexOf(history->winId()) > order.indexOf(chat->winId());
    })) << "the History window opened below the conversation";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == history->winId(); }))
        << "the History window has not the keyboard";
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("lunch")});
    EXPECT_TRUE(waitUntil([&] { return history->TxtSearch->text() == QLatin1String("lunch"); }))
        << "typed: " << history->TxtSearch->text().toStdString();
    EXPECT_EQ(chat->txtsend->text(), QString()) << "typing went into the conversation";
    history->close();
}

namespace {

void choosePlacement(TFrmPublic& board, const QString& entry)
{
    const int index = board.cmbalign->findText(entry);
    board.cmbalign->setCurrentIndex(index);
    Q_EMIT board.cmbalign->activated(index);
}

/// What the title bar's restore button asks of the window manager.
void restoreFromTitleBar(QWidget& window)
{
    window.windowHandle()->setWindowStates(Qt::WindowNoState);
}

/// Waits until the window keeps still for a moment, as the window manager
/// may move or size it a few times after a change of state (and the board
/// answers it).
void waitUntilStill(const QWidget& window)
{
    QRect last;
    int stillFor = 0;
    waitUntil([&] {
        const QRect now = frameOf(window);
        stillFor = now == last ? stillFor + 1 : 0;
        last = now;
        QTest::qWait(150);
        return stillFor >= 3;
    });
}

/// Where the board stands docked: the screen less the strip of the main
/// window docked at its right.
QRect boardArea(TestUser& user)
{
    const QRect screen = user.main().screen()->geometry();
    if (!user.main().isVisible() || !user.main().alignedRight())
        return screen;
    return {screen.topLeft(), QPoint(frameOf(user.main()).left() - 1, screen.bottom())};
}

std::string geometryOf(const QWidget& window)
{
    const QRect frame = frameOf(window);
    return "frame at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + ", " +
           std::to_string(window.width()) + " x " + std::to_string(window.height()) + " inside";
}

} // namespace

TEST(BoardPlacementUnderAWindowManager, LeavingFullScreenGivesBackThePlacementsSizeAndPlace)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    const QRect floating(QPoint(120, 140), QSize(500, 200));
    struct PlacementCase {
        const char* what;
        /// The placement before "Fullscreen + on top".
        const char* first;
        /// The placement chosen after "Fullscreen + on top", before restoring.
        const char* then;
        /// Docked top or bottom after the restore (else floating).
        const char* edge;
    };
    const PlacementCase cases[] = {
        {"floating, full screen, restored", "Floating", nullptr, nullptr},
        {"floating, full screen, floating, restored", "Floating", "Floating", nullptr},
        {"floating, full screen, top, restored", "Floating", "top", "top"},
        {"floating, full screen, bottom, restored", "Floating", "bottom", "bottom"},
        {"top, full screen, restored", "top", nullptr, "top"},
        {"bottom, full screen, bottom, restored", "bottom", "bottom", "bottom"},
    };
    for (const PlacementCase& placement : cases) {
        SCOPED_TRACE(placement.what);
        LoopbackHub hub;
        TestUser ann(hub, QStringLiteral("ann"));
        TFrmPublic& board = ann.app().FrmPublic();
        board.show();
        ASSERT_TRUE(waitUntil([&] { return framed(board); }, 10000));
        choosePlacement(board, QStringLiteral("Floating"));
        board.setGeometry(floating);
        waitUntil([&] { return board.size() == floating.size(); }, 10000);
        waitUntilStill(board);
        ASSERT_EQ(board.size(), floating.size()) << geometryOf(board);
        choosePlacement(board, QString::fromLatin1(placement.first));
        waitUntilStill(board);
        const QRect floatingFrame = frameOf(board);

        choosePlacement(board, QStringLiteral("Fullscreen + on top"));
        ASSERT_TRUE(waitUntil([&] { return board.isMaximized(); }, 10000));
        waitUntilStill(board);
        if (placement.then) {
            choosePlacement(board, QString::fromLatin1(placement.then));
            waitUntilStill(board);
        }
        restoreFromTitleBar(board);
        ASSERT_TRUE(waitUntil([&] { return !board.isMaximized(); }, 10000));
        waitUntilStill(board);

        const QRect available = boardArea(ann);
        if (placement.edge) {
            // A busy window manager may still be answering the docking; give
            // it time to reach the edge before measuring.
            const bool top = QLatin1String(placement.edge) == QLatin1String("top");
            waitUntil(
                [&] {
                    const QRect now = frameOf(board);
                    return now.width() == available.width() &&
                           (top ? now.top() == available.top()
                                : now.bottom() == available.bottom());
                },
                10000);
            waitUntilStill(board);
        } else {
            waitUntil([&] { return board.geometry() == floating; }, 10000);
            waitUntilStill(board);
        }
        const QRect frame = frameOf(board);
        // Whatever the path, the board keeps its height and lies whole on
        // the screen, its title bar included.
        EXPECT_EQ(board.height(), floating.height()) << geometryOf(board);
        EXPECT_TRUE(available.contains(frame)) << geometryOf(board);
        if (!placement.edge) {
            // Where it was; framed as the placement chosen last wants it.
            EXPECT_EQ(board.geometry(), floating) << geometryOf(board);
            if (placement.then) {
                EXPECT_EQ(frame, floatingFrame) << geometryOf(board);
            }
        } else {
            EXPECT_EQ(frame.width(), available.width()) << geometryOf(board);
            if (QLatin1String(placement.edge) == QLatin1String("top"))
                EXPECT_EQ(frame.top(), available.top()) << geometryOf(board);
            else
                EXPECT_EQ(frame.bottom(), available.bottom()) << geometryOf(board);
        }

        // And from there to the other edge: still whole on the screen.
        choosePlacement(board, QStringLiteral("bottom"));
        waitUntil([&] { return frameOf(board).bottom() == available.bottom(); }, 10000);
        waitUntilStill(board);
        EXPECT_EQ(board.height(), floating.height()) << geometryOf(board);
        EXPECT_EQ(frameOf(board).bottom(), available.bottom()) << geometryOf(board);
        EXPECT_TRUE(available.contains(frameOf(board))) << geometryOf(board);
    }
}

namespace {

/// A double click on the window's title bar, which makes openbox maximise the
/// window or restore it.
void doubleClickTitleBar(const QWidget& window)
{
    const QRect frame = frameOf(window);
    const int titleY = frame.top() + (window.geometry().top() - frame.top()) / 2;
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(frame.center().x()),
                       QString::number(titleY), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                       QStringLiteral("1")});
}

} // namespace

TEST(BoardPlacementUnderAWindowManager, ADockedBoardMaximisedByItsTitleBarComesBackWithItsHeight)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";
    for (const char* edge : {"top", "bottom"}) {
        SCOPED_TRACE(edge);
        LoopbackHub hub;
        TestUser ann(hub, QStringLiteral("ann"));
        TFrmPublic& board = ann.app().FrmPublic();
        board.show();
        ASSERT_TRUE(waitUntil([&] { return framed(board); }, 10000));
        choosePlacement(board, QString::fromLatin1(edge));
        board.resize(board.width(), 180);
        waitUntilStill(board);
        const int height = board.height();

        doubleClickTitleBar(board);
        ASSERT_TRUE(waitUntil([&] { return board.isMaximized(); }, 10000));
        waitUntilStill(board);
        doubleClickTitleBar(board);
        ASSERT_TRUE(waitUntil([&] { return !board.isMaximized(); }, 10000));
        waitUntilStill(board);

        const QRect available = boardArea(ann);
        waitUntil([&] { return board.height() == height; }, 10000);
        waitUntilStill(board);
        EXPECT_EQ(board.height(), height) << geometryOf(board);
        EXPECT_TRUE(available.contains(frameOf(board))) << geometryOf(board);
    }
}

namespace {

/// A property of 32-bit numbers, as xprop reads it; empty when the window
/// has none.
QList<int> numbers(const QStringList& xpropArguments)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), xpropArguments);
    xprop.waitForFinished(5000);
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    QList<int> values;
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return values;
    for (const QString& value : text.mid(equals + 1).split(u',', Qt::SkipEmptyParts))
        values << value.trimmed().toInt();
    return values;
}

QList<int> windowNumbers(const QWidget& window, const char* property)
{
    // The native window's: a widget keeps telling the id of the one it had
    // before its flags changed and a new one was made.
    return numbers({QStringLiteral("-id"), QString::number(window.windowHandle()->winId()),
                    QString::fromLatin1(property)});
}

/// The work area the window manager tells every program.
QRect workAreaOfWindowManager()
{
    const QList<int> area = numbers({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

std::string text(const QRect& rect)
{
    return std::to_string(rect.left()) + "," + std::to_string(rect.top()) + " to " +
           std::to_string(rect.right()) + "," + std::to_string(rect.bottom());
}

std::string text(const QList<int>& values)
{
    std::string joined;
    for (int value : values)
        joined += (joined.empty() ? "" : ",") + std::to_string(value);
    return "(" + joined + ")";
}

/// How the main window and the board should stand and what they reserve.
struct Layout {
    bool mainReserves = true;
    /// The board's edge, or none (floating, hidden).
    const char* boardEdge = "top";
};

/// What differs from the layout, as the window manager has it; empty when
/// nothing does.
std::string mismatch(TestUser& user, const Layout& layout)
{
    TFrmMain& main = user.main();
    TFrmPublic& board = user.app().FrmPublic();
    const QRect screen = main.screen()->geometry();
    const QRect mainFrame = frameOf(main);
    const QRect boardFrame = frameOf(board);
    const QList<int> mainStrut = windowNumbers(main, "_NET_WM_STRUT");
    const QList<int> mainPartial = windowNumbers(main, "_NET_WM_STRUT_PARTIAL");
    const QList<int> boardStrut = windowNumbers(board, "_NET_WM_STRUT");
    const QList<int> boardPartial = windowNumbers(board, "_NET_WM_STRUT_PARTIAL");
    const std::string seen = "; main window " + text(mainFrame) + " reserving " +
                             text(mainPartial) + ", board " + text(boardFrame) + " reserving " +
                             text(boardPartial) + ", work area " + text(workAreaOfWindowManager());
    if (!framed(main) || (board.isVisible() && !framed(board)))
        return "not framed yet" + seen;

    QRect work = screen;
    if (layout.mainReserves) {
        if (!dockedRight(main))
            return "main window not docked right" + seen;
        const int thickness = screen.right() + 1 - mainFrame.left();
        if (mainStrut != QList<int>{0, thickness, 0, 0} ||
            mainPartial != QList<int>{0, thickness, 0, 0, 0, 0, mainFrame.top(), mainFrame.bottom(),
                                      0, 0, 0, 0})
            return "main window does not reserve its strip" + seen;
        work.setRight(mainFrame.left() - 1);
    } else if (!mainStrut.isEmpty() || !mainPartial.isEmpty()) {
        return "main window still reserves a strip" + seen;
    }

    const QString edge = QString::fromLatin1(layout.boardEdge ? layout.boardEdge : "");
    if (edge.isEmpty()) {
        if (!boardStrut.isEmpty() || !boardPartial.isEmpty())
            return "board still reserves a strip" + seen;
    } else {
        // Beside the main window, across the rest of the screen.
        if (boardFrame.left() != screen.left() || boardFrame.right() != work.right())
            return "board not across the rest of the screen" + seen;
        if (edge == QLatin1String("top")) {
            const int thickness = boardFrame.bottom() + 1 - screen.top();
            if (boardFrame.top() != screen.top() || boardStrut != QList<int>{0, 0, thickness, 0} ||
                boardPartial != QList<int>{0, 0, thickness, 0, 0, 0, 0, 0, boardFrame.left(),
                                           boardFrame.right(), 0, 0})
                return "board not at the top reserving its strip" + seen;
            work.setTop(boardFrame.bottom() + 1);
        } else {
            const int thickness = screen.bottom() + 1 - boardFrame.top();
            if (boardFrame.bottom() != screen.bottom() ||
                boardStrut != QList<int>{0, 0, 0, thickness} ||
                boardPartial != QList<int>{0, 0, 0, thickness, 0, 0, 0, 0, 0, 0, boardFrame.left(),
                                           boardFrame.right()})
                return "board not at the bottom reserving its strip" + seen;
            work.setBottom(boardFrame.top() - 1);
        }
    }
    if (workAreaOfWindowManager() != work)
        return "work area should be " + text(work) + seen;
    if (!screen.contains(mainFrame) || (board.isVisible() && !screen.contains(boardFrame)))
        return "not whole on the screen" + seen;
    return {};
}

} // namespace

TEST(ReservationsUnderAWindowManager, DockedWindowsMakeRoomWhileDockedAndShown)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    struct ReservationCase {
        const char* what;
        std::function<void(TestUser&)> act;
        Layout then;
    };
    const ReservationCase cases[] = {
        {"docked at the right and at the top", [](TestUser&) {}, {}},
        {"after ticking stay on top, which shows the main window anew",
         [](TestUser& user) { user.app().FrmOptions().ChkStay->click(); },
         {}},
        {"the board made taller by the user",
         [](TestUser& user) {
             TFrmPublic& board = user.app().FrmPublic();
             board.resize(board.width(), 200);
             waitUntil([&] { return board.height() == 200; }, 10000);
         },
         {}},
        {"the board docked at the bottom",
         [](TestUser& user) { choosePlacement(user.app().FrmPublic(), QStringLiteral("bottom")); },
         {true, "bottom"}},
        {"the board floating",
         [](TestUser& user) {
             choosePlacement(user.app().FrmPublic(), QStringLiteral("Floating"));
         },
         {true, nullptr}},
        {"the board hidden",
         [](TestUser& user) { user.app().FrmPublic().hide(); },
         {true, nullptr}},
        {"the main window released",
         [](TestUser& user) { user.app().FrmOptions().ChkAlign->click(); },
         {false, "top"}},
        {"the main window released and docked again",
         [](TestUser& user) {
             user.app().FrmOptions().ChkAlign->click();
             waitUntil([&] { return windowNumbers(user.main(), "_NET_WM_STRUT").isEmpty(); });
             user.app().FrmOptions().ChkAlign->click();
         },
         {}},
    };
    for (const ReservationCase& reservation : cases) {
        SCOPED_TRACE(reservation.what);
        LoopbackHub hub;
        // No settings file: the main window starts docked at the right.
        TestUser ann(hub, QStringLiteral("ann"));
        TFrmMain& main = ann.main();
        TFrmPublic& board = ann.app().FrmPublic();
        board.show();
        ASSERT_TRUE(waitUntil([&] { return mismatch(ann, Layout()).empty(); }, 10000))
            << mismatch(ann, Layout());

        reservation.act(ann);
        EXPECT_TRUE(waitUntil([&] { return mismatch(ann, reservation.then).empty(); }, 10000))
            << mismatch(ann, reservation.then);
        waitUntilStill(main);
        waitUntilStill(board);
        EXPECT_EQ(mismatch(ann, reservation.then), "");
    }
}

TEST(ReservationsUnderAWindowManager, AnotherProgramsMaximisedWindowStopsAtBoth)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    TFrmPublic& board = ann.app().FrmPublic();
    board.show();
    ASSERT_TRUE(waitUntil([&] { return mismatch(ann, Layout()).empty(); }, 10000))
        << mismatch(ann, Layout());

    // Maximised by the window manager into the work area that remains.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.resize(300, 200);
    other.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return framed(other) && other.isMaximized(); }, 10000));
    const auto besideBoth = [&] {
        const QRect frame = frameOf(other);
        return frame.right() < frameOf(main).left() && frame.top() > frameOf(board).bottom() &&
               frame.right() >= frameOf(main).left() - 10 &&
               frame.bottom() >= frameOf(main).bottom() - 10;
    };
    EXPECT_TRUE(waitUntil(besideBoth, 10000)) << geometryOf(other) << mismatch(ann, Layout());
    waitUntilStill(other);
    EXPECT_TRUE(besideBoth()) << geometryOf(other) << mismatch(ann, Layout());
    EXPECT_EQ(mismatch(ann, Layout()), "");
}

TEST(ReservationsUnderAWindowManager, CopiesStartedTogetherAllEndDockedWithTheirTitleBarsOnScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (under_window_manager.sh)";

    // Docked at one edge, each reserves the same strip: none makes room for
    // another (they would chase each other across the screen).
    LoopbackHub hub;
    std::vector<std::unique_ptr<TestUser>> copies;
    for (const char* name : {"ann", "bob", "cy"}) {
        copies.push_back(std::make_unique<TestUser>(hub, QString::fromLatin1(name)));
        QTest::qWait(300);
    }
    const auto allDocked = [&] {
        for (const auto& copy : copies) {
            if (!framed(copy->main()) || !dockedRight(copy->main()))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(allDocked, 10000));
    for (const auto& copy : copies)
        waitUntilStill(copy->main());
    for (const auto& copy : copies) {
        const QWidget& main = copy->main();
        EXPECT_TRUE(dockedRight(main)) << placeOf(main);
        EXPECT_EQ(
            windowNumbers(main, "_NET_WM_STRUT"),
            (QList<int>{0, main.screen()->geometry().right() + 1 - frameOf(main).left(), 0, 0}));
    }
    EXPECT_EQ(workAreaOfWindowManager().right(), frameOf(copies.front()->main()).left() - 1);
}
