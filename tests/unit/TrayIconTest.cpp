// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeTrayShell.h"
#include "QtPrinters.h"
#include "TestNames.h"

#include "gui/PopupMenu.h"
#include "gui/TrayIcon.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include <map>
#include <memory>

using namespace tolvex;
using namespace tolvex::test;

namespace {

using Kind = FakeTrayShell::Kind;

QString buttonName(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return QStringLiteral("left");
    case MouseButton::Right:
        return QStringLiteral("right");
    case MouseButton::Middle:
        return QStringLiteral("middle");
    }
    // Reached by a value that is none of the three buttons. As the switch has no default, a
    // compiler can warn when the enum gains a button that is not named here.
    return {};
}

QString shiftNames(ShiftState shift)
{
    QStringList names;
    // The order of this table sets the order of the names, whatever the order in which the flags
    // were set: Ctrl, Left and Shift together give "[shift+ctrl+left]".
    const std::pair<ShiftKey, const char*> keys[] = {
        {ShiftKey::Shift, "shift"}, {ShiftKey::Alt, "alt"},     {ShiftKey::Ctrl, "ctrl"},
        {ShiftKey::Left, "left"},   {ShiftKey::Right, "right"}, {ShiftKey::Middle, "middle"}};
    for (const auto& [key, name] : keys) {
        if (shift.testFlag(key))
            names << QString::fromLatin1(name);
    }
    // With no key held this gives "[]", so an event line has the brackets in any case.
    return u'[' + names.join(u'+') + u']';
}

QIcon picture()
{
    // A new pixmap has undefined contents, so it is filled. The tests only ask whether the icon is
    // null; the colour does not matter.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

/// A tray icon on a fake notification area, every event written down as a
/// line: "down left [shift+left] 600,10", "click", "popup", ...
class TrayIcon : public testing::Test {
protected:
    TrayIcon()
    {
        auto fake = std::make_unique<FakeTrayShell>();
        // Taken before the move, because the tray owns the shell from then on. The pointer is
        // valid only as long as the tray lives.
        shell = fake.get();
        tray = std::make_unique<TTrayIcon>(nullptr, std::move(fake));
        // Captured by value below: the handlers run long after this constructor has returned, and
        // a reference to the local would dangle.
        const auto where = [](int x, int y) { return QStringLiteral(" %1,%2").arg(x).arg(y); };
        tray->OnClick = [this](QObject* sender) { record(sender, QStringLiteral("click")); };
        tray->OnDblClick = [this](QObject* sender) { record(sender, QStringLiteral("dblclick")); };
        tray->OnMouseDown = [this, where](QObject* sender, MouseButton button, ShiftState shift,
                                          int x, int y) {
            record(sender, QStringLiteral("down ") + buttonName(button) + u' ' + shiftNames(shift) +
                               where(x, y));
        };
        tray->OnMouseUp = [this, where](QObject* sender, MouseButton button, ShiftState shift,
                                        int x, int y) {
            record(sender, QStringLiteral("up ") + buttonName(button) + u' ' + shiftNames(shift) +
                               where(x, y));
        };
        tray->OnMouseMove = [this, where](QObject* sender, ShiftState shift, int x, int y) {
            record(sender, QStringLiteral("move ") + shiftNames(shift) + where(x, y));
        };
        // Recorded by the shell, not by a handler of the tray, so "popup" appears even when a test
        // clears all the tray's handlers. Its place among the events shows when the menu opened.
        shell->whilePopupOpen = [this](QMenu*) { events << QStringLiteral("popup"); };
        menu.setObjectName(QStringLiteral("traypopup"));
    }

    void record(QObject* sender, const QString& event)
    {
        // Handlers get the icon itself as the sender, checked here for every event that goes
        // through record().
        EXPECT_EQ(sender, tray.get());
        events << event;
    }

    /// Loaded as the main window has it: a hint that is shown, visible.
    void loadShown()
    {
        // Set before Loaded(), while the tray sends nothing yet, so that the add already carries
        // the tip. Visibility is not set, since an icon is visible unless told otherwise.
        tray->SetHint(QStringLiteral("Tolvex!"));
        tray->SetShowHint(true);
        tray->SetPopupMenu(&menu);
        tray->Loaded();
        // Drops the add that Loaded() sent, so a test counts just the requests it causes itself.
        shell->requests.clear();
    }

    QStringList requestTips() const
    {
        // Takes in refused requests as well as accepted ones.
        QStringList tips;
        for (const FakeTrayShell::Request& request : shell->requests)
            tips << request.tip;
        return tips;
    }

    FakeTrayShell* shell = nullptr;
    // Declared before tray and so destroyed after it: the tray holds a pointer to this menu.
    TPopupMenu menu;
    std::unique_ptr<TTrayIcon> tray;
    QStringList events;
};

struct DispatchCase {
    // A plain number rather than an enum, so that codes without a meaning can be played too.
    int message;
    Qt::KeyboardModifiers keys;
    QStringList events;
};

/// The message by its name, then the keys held.
std::string dispatchCaseName(const DispatchCase& tested)
{
    static const std::map<int, const char*> names{
        {TrayShell::MouseMove, "MouseMove"},
        {TrayShell::LeftButtonDown, "LeftButtonDown"},
        {TrayShell::LeftButtonUp, "LeftButtonUp"},
        {TrayShell::LeftButtonDoubleClick, "LeftButtonDoubleClick"},
        {TrayShell::RightButtonDown, "RightButtonDown"},
        {TrayShell::RightButtonUp, "RightButtonUp"},
        {TrayShell::RightButtonDoubleClick, "RightButtonDoubleClick"},
        {TrayShell::MiddleButtonDown, "MiddleButtonDown"},
        {TrayShell::MiddleButtonUp, "MiddleButtonUp"},
        {TrayShell::MiddleButtonDoubleClick, "MiddleButtonDoubleClick"},
    };
    const auto known = names.find(tested.message);
    // Makes 0x20A into "unknown_0x20a". The number has to be in the name, because GoogleTest wants
    // a different name for each case of a suite.
    std::string name = known != names.end()
                           ? known->second
                           : "unknown_0x" + QByteArray::number(tested.message, 16).toStdString();
    // Sets apart the cases that share a message: a mouse move with Shift held becomes
    // "MouseMove_shift".
    if (tested.keys & Qt::ShiftModifier)
        name += "_shift";
    if (tested.keys & Qt::ControlModifier)
        name += "_ctrl";
    if (tested.keys & Qt::AltModifier)
        name += "_alt";
    return name;
}

// Adds the parameter to the fixture, so each case starts with a new tray and no press pending from
// another one.
class Dispatch : public TrayIcon, public testing::WithParamInterface<DispatchCase> {};

} // namespace

TEST_P(Dispatch, TurnsOneMouseMessageIntoItsEvents)
{
    loadShown();
    // Set before the message goes in, since the keys are reported as they are when it arrives.
    shell->modifiers = GetParam().keys;
    shell->inject(GetParam().message);
    EXPECT_EQ(events, GetParam().events) << "message 0x" << std::hex << GetParam().message;
}

// A press and its release both name their own button among the held keys, a move names none. A
// double click raises "dblclick" alone, without a press. The right press is the one message here
// that also opens the menu. The last three codes lie outside 0x200 to 0x209 and must raise
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Messages, Dispatch,
    testing::Values(DispatchCase{0x200, {}, {"move [] 600,10"}},
                    DispatchCase{0x200, Qt::ShiftModifier, {"move [shift] 600,10"}},
                    DispatchCase{0x201, {}, {"down left [left] 600,10"}},
                    DispatchCase{0x201,
                                 Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                                 {"down left [shift+alt+ctrl+left] 600,10"}},
                    // A release without a press on the icon is no click.
                    DispatchCase{0x202, {}, {"up left [left] 600,10"}},
                    DispatchCase{0x203, Qt::ShiftModifier, {"dblclick"}},
                    DispatchCase{0x204, {}, {"down right [right] 600,10", "popup"}},
                    DispatchCase{
                        0x204, Qt::ControlModifier, {"down right [ctrl+right] 600,10", "popup"}},
                    DispatchCase{0x205, {}, {"up right [right] 600,10"}},
                    DispatchCase{0x206, {}, {"dblclick"}},
                    DispatchCase{0x207, Qt::AltModifier, {"down middle [alt+middle] 600,10"}},
                    DispatchCase{0x208, {}, {"up middle [middle] 600,10"}},
                    DispatchCase{0x209, {}, {"dblclick"}}, DispatchCase{0x000, {}, {}},
                    DispatchCase{0x20A, {}, {}}, DispatchCase{0x800, {}, {}}),
    tolvex::test::NamedWith(dispatchCaseName));

TEST_F(TrayIcon, ClickPendingMakesOneClickOfAPressAndItsRelease)
{
    loadShown();
    struct Case {
        const char* what;
        QList<int> messages;
        QStringList events;
    };
    // A left press leaves a click pending, and the next left release raises "click" before "up"
    // and uses it up. In the first case 0x201 and 0x202 make the click; 0x203 leaves none pending,
    // so the second 0x202 is just "up". Two presses in a row leave one click, not two.
    const Case cases[] = {
        {"a double click reported as press, release, double click, release",
         {0x201, 0x202, 0x203, 0x202},
         {"down left [left] 600,10", "click", "up left [left] 600,10", "dblclick",
          "up left [left] 600,10"}},
        {"two presses, one release",
         {0x201, 0x201, 0x202, 0x202},
         {"down left [left] 600,10", "down left [left] 600,10", "click", "up left [left] 600,10",
          "up left [left] 600,10"}},
        {"the other buttons never click",
         {0x204, 0x205, 0x207, 0x208},
         {"down right [right] 600,10", "popup", "up right [right] 600,10",
          "down middle [middle] 600,10", "up middle [middle] 600,10"}},
        {"a left press is still pending after other buttons",
         {0x201, 0x207, 0x208, 0x202},
         {"down left [left] 600,10", "down middle [middle] 600,10", "up middle [middle] 600,10",
          "click", "up left [left] 600,10"}},
    };
    // The cases share one tray, so each has to end with no press pending, as these do; a leftover
    // one would add a click to the next case.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        events.clear();
        for (int message : testCase.messages)
            shell->inject(message);
        EXPECT_EQ(events, testCase.events);
    }
}

TEST_F(TrayIcon, WithoutHandlersMessagesRaiseNothing)
{
    loadShown();
    tray->OnClick = nullptr;
    tray->OnDblClick = nullptr;
    tray->OnMouseDown = nullptr;
    tray->OnMouseUp = nullptr;
    tray->OnMouseMove = nullptr;
    // The ten mouse messages, 0x200 to 0x209, each once.
    for (int message = 0x200; message <= 0x209; ++message)
        shell->inject(message);
    // It comes from 0x204, the right press: opening the menu does not depend on a handler. The
    // left press opens nothing, as LeftPopup is not set.
    EXPECT_EQ(events, QStringList{QStringLiteral("popup")});
}

TEST_F(TrayIcon, OpensItsMenuAtTheCursorOnlyWhenAMenuPopsUpByItself)
{
    struct Case {
        const char* what;
        bool withMenu;
        bool autoPopup;
        bool leftPopup;
        // No value stands for a shell that cannot tell where the cursor is; the menu then stays
        // closed, having no place to open.
        std::optional<QPoint> cursor;
        int message;
        bool opens;
    };
    const Case cases[] = {
        {"right press", true, true, false, QPoint(5, 7), 0x204, true},
        {"right release", true, true, false, QPoint(5, 7), 0x205, false},
        {"menu without automatic popup", true, false, false, QPoint(5, 7), 0x204, false},
        {"no menu", false, true, false, QPoint(5, 7), 0x204, false},
        {"cursor unknown", true, true, false, std::nullopt, 0x204, false},
        {"left press", true, true, false, QPoint(5, 7), 0x201, false},
        {"left press with LeftPopup", true, true, true, QPoint(5, 7), 0x201, true},
        {"left release with LeftPopup", true, true, true, QPoint(5, 7), 0x202, false},
        {"middle press with LeftPopup", true, true, true, QPoint(5, 7), 0x207, false},
    };
    // Not loadShown(), because the menu is set anew for each case.
    tray->Loaded();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        menu.AutoPopup = testCase.autoPopup;
        // Cleared so that the check below sees what this case set and not what an earlier one
        // left.
        menu.PopupComponent = nullptr;
        tray->SetPopupMenu(testCase.withMenu ? &menu : nullptr);
        tray->SetLeftPopup(testCase.leftPopup);
        shell->cursor = testCase.cursor;
        shell->popups.clear();
        events.clear();
        shell->inject(testCase.message);

        // Has to stop the test on a mismatch, because constFirst() below needs a list that is not
        // empty.
        ASSERT_EQ(shell->popups.size(), testCase.opens ? 1 : 0);
        if (testCase.opens) {
            EXPECT_EQ(shell->popups.constFirst().menu, &menu);
            EXPECT_EQ(shell->popups.constFirst().at, QPoint(5, 7));
            // The menu is told which component opened it.
            EXPECT_EQ(menu.PopupComponent, tray.get());
            // The press is reported before the menu opens.
            EXPECT_TRUE(events.constFirst().startsWith(QStringLiteral("down ")));
            EXPECT_EQ(events.constLast(), QStringLiteral("popup"));
        }
    }
}

TEST_F(TrayIcon, SendsNothingWhileLoadingAndAddsTheIconWhenLoaded)
{
    tray->SetHint(QStringLiteral("Tolvex!"));
    tray->SetShowHint(true);
    // While loading this just keeps the value; the shell hears nothing of it.
    tray->SetIconVisible(true);
    // False because the tray is still loading: the requests stay empty, so the shell was not even
    // asked.
    EXPECT_FALSE(tray->AddIcon());
    EXPECT_FALSE(tray->ModifyIcon());
    EXPECT_FALSE(tray->DeleteIcon());
    EXPECT_TRUE(shell->requests.isEmpty());
    EXPECT_TRUE(tray->IsLoading());

    tray->SetIconVisible(true);
    tray->Loaded();
    // One add in all, although the icon was made visible twice before: Loaded() sends the kept
    // state once.
    ASSERT_EQ(shell->requests.size(), 1);
    EXPECT_EQ(shell->requests.constFirst().kind, Kind::Add);
    EXPECT_TRUE(shell->requests.constFirst().accepted);
    EXPECT_EQ(shell->shown.tip, QStringLiteral("Tolvex!"));
    EXPECT_TRUE(tray->IconVisible());
    EXPECT_TRUE(tray->ShowMainForm());
}

TEST_F(TrayIcon, StoredInvisibleItAsksToRemoveTheIconWhenLoadedAndShowsOnTheNextWrite)
{
    // As the main window has it: stored invisible, made visible once created.
    tray->SetHint(QStringLiteral("Tolvex!"));
    tray->SetShowHint(true);
    tray->SetIconVisible(false);
    tray->Loaded();
    ASSERT_EQ(shell->requests.size(), 1);
    // An invisible icon makes Loaded() send a delete. No icon is there yet, so the shell refuses
    // it, which does no harm.
    EXPECT_EQ(shell->requests.constFirst().kind, Kind::Delete);
    EXPECT_FALSE(shell->requests.constFirst().accepted);
    EXPECT_FALSE(tray->IconVisible());
    EXPECT_FALSE(shell->present);

    // Set before the icon becomes visible, so the add takes the picture along with the tip kept
    // since loading.
    tray->SetIcon(picture());
    tray->SetIconVisible(true);
    EXPECT_TRUE(shell->present);
    EXPECT_FALSE(shell->shown.icon.isNull());
    EXPECT_EQ(shell->shown.tip, QStringLiteral("Tolvex!"));
}

TEST_F(TrayIcon, TheTipIsTheHintCutTo63CharactersAndOnlyWithShowHint)
{
    // The b is character 64, the first that must go, so a cut one too late would show.
    const QString sixtyFour = QString(63, u'a') + u'b';
    // One character to the reader but two UTF-16 units in a QString, and it is the units that the
    // limit of 63 counts.
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* what;
        QString hint;
        bool showHint;
        QString tip;
    };
    // In the case "never half a character", 62 units and the emoji make 64; a cut at 63 would
    // split its pair, so the tip ends at 62. In the last case 61 and 2 make exactly 63, so the
    // emoji stays and just the x goes.
    const Case cases[] = {
        {"shown", QStringLiteral("Tolvex!"), true, QStringLiteral("Tolvex!")},
        {"not shown", QStringLiteral("Tolvex!"), false, QString()},
        {"empty", QString(), true, QString()},
        {"63 kept whole", QString(63, u'x'), true, QString(63, u'x')},
        {"64 cut", sixtyFour, true, QString(63, u'a')},
        {"long cut", QString(300, u'z'), true, QString(63, u'z')},
        {"never half a character", QString(62, u'e') + emoji, true, QString(62, u'e')},
        {"a whole character at the end", QString(61, u'e') + emoji + u'x', true,
         QString(61, u'e') + emoji},
    };
    tray->Loaded();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        tray->SetShowHint(testCase.showHint);
        tray->SetHint(testCase.hint);
        EXPECT_EQ(shell->shown.tip, testCase.tip);
        EXPECT_EQ(tray->IconData().tip, testCase.tip);
        EXPECT_LE(tray->IconData().tip.size(), TTrayIcon::MaxTipLength);
        // The cut touches only the tip: the hint itself is kept in full, also when it is not
        // shown.
        EXPECT_EQ(tray->Hint(), testCase.hint);
    }
}

TEST_F(TrayIcon, SwitchingShowHintOnShowsTheTipAtOnce)
{
    tray->SetHint(QStringLiteral("Tolvex!"));
    tray->Loaded();
    // The icon is there, but without a tip, as ShowHint is off unless set.
    EXPECT_EQ(shell->shown.tip, QString());
    tray->SetShowHint(true);
    EXPECT_EQ(requestTips(), (QStringList{QString(), QStringLiteral("Tolvex!")}));
    EXPECT_EQ(shell->requests.constLast().kind, Kind::Modify);
    EXPECT_EQ(shell->shown.tip, QStringLiteral("Tolvex!"));
}

TEST_F(TrayIcon, ANewPictureWaitsForTheNextWrite)
{
    loadShown();
    tray->SetIcon(picture());
    EXPECT_TRUE(shell->requests.isEmpty());
    EXPECT_TRUE(shell->shown.icon.isNull());

    // The hint is the same as before, yet setting it still sends a request, and that one carries
    // the waiting picture.
    tray->SetHint(QStringLiteral("Tolvex!"));
    ASSERT_EQ(shell->requests.size(), 1);
    EXPECT_EQ(shell->requests.constFirst().kind, Kind::Modify);
    EXPECT_TRUE(shell->requests.constFirst().hasPicture);
    EXPECT_FALSE(shell->shown.icon.isNull());
}

TEST_F(TrayIcon, VisibleTwiceSendsTwoAddsAndTheSecondIsRefused)
{
    loadShown();
    // loadShown() already caused the first add and cleared it from the list. Setting true again
    // sends another without comparing with the current value.
    tray->SetIconVisible(true);
    ASSERT_EQ(shell->requests.size(), 1);
    EXPECT_EQ(shell->requests[0].kind, Kind::Add);
    EXPECT_FALSE(shell->requests[0].accepted);
    // The refused add does not take the value back, nor the icon that is there.
    EXPECT_TRUE(tray->IconVisible());
    EXPECT_TRUE(shell->present);
    EXPECT_FALSE(tray->AddIcon());

    EXPECT_TRUE(tray->DeleteIcon());
    EXPECT_FALSE(tray->IconVisible());
    EXPECT_FALSE(tray->DeleteIcon());
    // Changes to an absent icon are refused and change nothing.
    tray->SetHint(QStringLiteral("elsewhere"));
    // The new hint is kept all the same, and the add below shows it.
    EXPECT_FALSE(shell->requests.constLast().accepted);
    EXPECT_FALSE(shell->present);
    EXPECT_TRUE(tray->AddIcon());
    EXPECT_TRUE(tray->IconVisible());
    EXPECT_EQ(shell->shown.tip, QStringLiteral("elsewhere"));
}

TEST_F(TrayIcon, WithoutNotificationAreaNothingIsShownAndTheValueIsKept)
{
    // Has to come before Loaded(), which sends the add.
    shell->available = false;
    tray->Loaded();
    // The value says what is wanted, not what is seen; InNotificationArea() tells the latter.
    EXPECT_TRUE(tray->IconVisible());
    EXPECT_FALSE(shell->requests.constFirst().accepted);
    EXPECT_FALSE(tray->InNotificationArea());
}

TEST_F(TrayIcon, KnowsWhetherItIsInANotificationArea)
{
    EXPECT_FALSE(tray->InNotificationArea());
    loadShown();
    EXPECT_TRUE(tray->InNotificationArea());
    shell->available = false; // the panel went away
    EXPECT_FALSE(tray->InNotificationArea());
    shell->available = true;
    // The area is back, but now the icon is taken out of it: the answer is true only with both an
    // area and the icon in it.
    tray->SetIconVisible(false);
    EXPECT_FALSE(tray->InNotificationArea());
}

TEST_F(TrayIcon, StartMinimizedKeepsTheMainWindowHidden)
{
    tray->SetStartMinimized(true);
    // The setting has no effect until Loaded() applies it. The icon itself still appears, as the
    // last check shows.
    EXPECT_TRUE(tray->ShowMainForm());
    tray->Loaded();
    EXPECT_FALSE(tray->ShowMainForm());
    EXPECT_TRUE(shell->present);
}

TEST_F(TrayIcon, TakesItsIconAwayWhenDestroyed)
{
    loadShown();
    QList<FakeTrayShell::Request> requests;
    // The requests are copied into a local list because the shell is destroyed with the tray:
    // after the reset, shell->requests must not be read.
    shell->onRequest = [&](const FakeTrayShell::Request& request) { requests << request; };
    tray.reset();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.constFirst().kind, Kind::Delete);
    EXPECT_TRUE(requests.constFirst().accepted);
}

TEST(TrayIconWithoutShell, BehavesAsADesktopWithoutNotificationArea)
{
    // A null shell is allowed. Requests then fail as if refused, while the visible value keeps its
    // default, true.
    TTrayIcon tray(nullptr, nullptr);
    tray.Loaded();
    EXPECT_FALSE(tray.AddIcon());
    EXPECT_FALSE(tray.ModifyIcon());
    EXPECT_FALSE(tray.InNotificationArea());
    EXPECT_TRUE(tray.IconVisible());
}
