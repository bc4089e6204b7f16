// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FileSizeLimit.h"
#include "QtPrinters.h"
#include "TempFiles.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "core/Core.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmStuff.h"
#include "gui/PeerListView.h"
#include "messaging/BaseNcq.h"
#include "messaging/OtherNetworks.h"
#include "messaging/WireFormat.h"
#include "settings/IniFile.h"
#include "settings/Options.h"
#include "settings/VersionInfo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// A control of the options dialog, by its objectName (the main window has
/// panels of the same names).
template <typename T = QWidget> T* control(TestUser& user, const QString& name)
{
    // findChild() searches descendants only, so a request for the dialog's own name is answered
    // from the dialog itself. The result is null when no control has that name, and equally when
    // one has it but is not a T, so a wrong type shows up as a missing control.
    TFrmOptions* dialog = &user.app().FrmOptions();
    return dialog->objectName() == name ? qobject_cast<T*>(dialog) : dialog->findChild<T*>(name);
}

/// As withOptionsOpen, and the dialog is shown modal while `use` runs and
/// hidden once it has closed.
void withModalOptionsOpen(TestUser& user, const std::function<void(TFrmOptions&)>& use)
{
    // The checks run before `use`, while the dialog is still open. `use` has to end by closing the
    // dialog, with a button, close() or a key, because the visibility check below runs as soon as
    // withOptionsOpen returns.
    withOptionsOpen(user, [&](TFrmOptions& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isModal());
        use(dialog);
    });
    EXPECT_FALSE(user.app().FrmOptions().isVisible());
}

/// The nickname change datagrams on the subnet, in clear text.
QStringList nickDatagrams(const LoopbackHub& hub)
{
    QStringList texts;
    // Every datagram is decoded and kept if it begins with the nickname scheme, in the hub's order
    // and with repeats. Comparing the result with a one-element list therefore also proves that
    // the change was announced once and not several times.
    for (const QByteArray& datagram : hub.traffic()) {
        const QString text = wire::fromDatagram(datagram);
        if (text.startsWith(QLatin1String("nick://")))
            texts << text;
    }
    return texts;
}

// Check boxes, push buttons and tool buttons are all QAbstractButton, so one cast covers them. For
// a line edit the "caption" is its content, which lets the layout table check start values such as
// the port. Other widgets give a null string, which Qt compares equal to an empty one.
QString captionOf(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return {};
}

bool staysOnTop(const QWidget& window)
{
    // This reads what the window asks for. The real stacking order belongs to the window system
    // and is not examined.
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool resizable(const QWidget& window)
{
    // A window counts as fixed when its smallest and largest sizes agree in both directions. The
    // options dialog, with 540 by 418 for both, would be reported as not resizable; a difference
    // in width or height alone is enough for true.
    return window.minimumSize() != window.maximumSize();
}

/// Whether the main window stands against the right edge of the screen's
/// available area, from its top to its bottom.
bool dockedRight(const QWidget& window)
{
    // The available area leaves out space such as a task bar, and frameGeometry() includes the
    // title bar and borders, so it is the outer edge of the window that must touch. Both are
    // QRects, whose right() and bottom() name the last pixel inside, so they can be compared
    // directly.
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    return frame.right() == available.right() && frame.top() == available.top() &&
           frame.bottom() == available.bottom();
}

void moveMouseOver(QPlainTextEdit* memo)
{
    const QPoint at(10, 10);
    // A scroll area gets its mouse events through its viewport, so the event is addressed there
    // and not to the memo. With no button held it is a plain hover and cannot start a selection by
    // itself. sendEvent() delivers before it returns, so callers can check the effect at once.
    QMouseEvent move(QEvent::MouseMove, at, memo->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &move);
}

} // namespace

// --- the window ------------------------------------------------------------

struct ControlCase {
    const char* name;
    const char* parent;
    // Relative to the parent widget, as QWidget::pos() reports it. Moving a panel therefore leaves
    // the rows of its children valid.
    QPoint place;
    QSize size; ///< not checked when invalid: the control fits its caption
    // Null means not checked. `{}` gives such a null string, used for a control without text and
    // for the share path, whose start value depends on where the program lies and is checked in
    // another test.
    QString caption;
};

TEST(OptionsDialogLayout, EveryControlStandsInItsPlaceWithItsCaption)
{
    const QString address = QStringLiteral("www.tolvex.example");
    const ControlCase cases[] = {
        {"Panel1", "FrmOptions", {0, 0}, {540, 369}, {}},
        {"CmdOk", "FrmOptions", {383, 378}, {71, 33}, "&Ok"},
        {"CmdCancel", "FrmOptions", {463, 378}, {71, 33}, "&Cancel"},
        {"Label4", "FrmOptions", {0, 376}, {}, address},
        {"Label7",
         "FrmOptions",
         {0, 400},
         {},
         "mail bugs, suggestions etc etc to bugs@tolvex.example"},
        {"Label12", "Panel4", {24, 4}, {}, "General..."},
        {"ChkAlign", "Panel4", {8, 24}, {}, "Align to the right"},
        {"chklist", "Panel4", {8, 40}, {}, "Computer names only!"},
        {"ChkStay", "Panel4", {8, 56}, {}, "Stay on top"},
        {"chkweb", "Panel4", {8, 72}, {}, "Enable Web"},
        {"CheckBox1", "Panel4", {102, 72}, {}, "shares as well.."},
        {"TxtPort", "Panel4", {8, 88}, {41, 21}, "80"},
        {"Label5", "Panel4", {56, 88}, {}, "Port"},
        {"Label2", "Panel4", {4, 124}, {}, "Handle"},
        {"TxtHandle", "Panel4", {4, 136}, {97, 21}, "ann"},
        {"CmdChnick", "Panel4", {108, 138}, {31, 17}, "Ok"},
        {"Label1", "Panel4", {4, 160}, {}, "when i am busy..."},
        {"txtbusy", "Panel4", {4, 176}, {509, 21}, "User is busy"},
        {"Label6", "Panel2", {8, 8}, {}, "share path"},
        {"TxtShared", "Panel2", {8, 24}, {401, 21}, {}},
        {"SpeedButton1", "Panel2", {416, 24}, {25, 22}, "..."},
        {"Button1", "Panel2", {8, 48}, {89, 17}, "Generate"},
    };
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    // One user serves all rows, since nothing here changes the dialog. The trace names the control
    // in each failure message, which would otherwise show only the line in this loop.
    for (const ControlCase& control : cases) {
        SCOPED_TRACE(control.name);
        // The loop variable has the same name as the helper and hides it, so the leading `::` is
        // needed to reach the function.
        const auto* widget = ::control(ann, QString::fromLatin1(control.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), control.parent);
        EXPECT_EQ(widget->pos(), control.place);
        // A default QSize is -1 by -1 and so invalid. Rows with `{}` skip this check because a
        // label's or check box's size depends on the font in use.
        if (control.size.isValid()) {
            EXPECT_EQ(widget->size(), control.size);
        }
        if (!control.caption.isNull()) {
            EXPECT_EQ(captionOf(widget), control.caption);
        }
    }
}

TEST(OptionsDialogLayout, AFixedDialogWithFivePagesAndACloseBoxOnly)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmOptions& dialog = ann.app().FrmOptions();
    EXPECT_EQ(dialog.windowTitle(), "Options - Tolvex by dunmarL - www.tolvex.example");
    EXPECT_EQ(dialog.minimumSize(), QSize(540, 418));
    EXPECT_EQ(dialog.maximumSize(), QSize(540, 418));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(dialog.isVisible());

    // The three lists are read in parallel by tab position, left to right. The numbers in the
    // object names do not follow that order: the fourth tab, "History", is TabSheet5 with Panel6,
    // and the fifth, "About", is TabSheet4 with Panel5.
    const QStringList titles{"General options", "sharing", "Web", "History", "About"};
    const QStringList pages{"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet5", "TabSheet4"};
    const QStringList panels{"Panel4", "Panel3", "Panel2", "Panel6", "Panel5"};
    // This stops the test if a page is missing, since the loop dereferences widget(i), which is
    // null for an index past the last tab.
    ASSERT_EQ(dialog.PageControl1->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dialog.PageControl1->tabText(i), titles[i]);
        EXPECT_EQ(dialog.PageControl1->widget(i)->objectName(), pages[i]);
        const auto* panel = control<QFrame>(ann, panels[i]);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), dialog.PageControl1->widget(i));
        EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    }
    // Only the busy text and the port start with text of their own; the
    // share path starts as the program's folder.
    EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.TabSheet1);
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    EXPECT_FALSE(dialog.CheckBox1->isEnabled());
    EXPECT_FALSE(dialog.chklist->isChecked());
    EXPECT_FALSE(dialog.chkweb->isChecked());
    // absolutePath() gives the folder without a closing slash, so the expected text adds one: a
    // program at /opt/chat/app makes the field read "/opt/chat/".
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_EQ(dialog.TxtShared->text(), QFileInfo(program).absolutePath() + u'/');
    EXPECT_TRUE(dialog.TxtShared->text().endsWith(u'/'));
    // Read-only stops the user's typing but not setPlainText(), which the program, and the mouse
    // test further down, can still use to fill these memos.
    for (QPlainTextEdit* memo : {dialog.TxtScroll, dialog.Memo1, dialog.Memo2}) {
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_TRUE(memo->toPlainText().isEmpty());
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    withModalOptionsOpen(ann, [](TFrmOptions& options) {
        // The generated page's memo lies against the bottom of its page,
        // across its width.
        options.PageControl1->setCurrentWidget(options.TabSheet3);
        // The memo keeps one pixel from the inner edge of the panel's frame on every side. If the
        // contents rectangle ran from 0 to 99, the memo would have to end at 98.
        const QRect inside = options.Panel2->contentsRect().adjusted(1, 1, -1, -1);
        EXPECT_EQ(options.Memo1->height(), 263);
        EXPECT_EQ(options.Memo1->geometry().bottom(), inside.bottom());
        EXPECT_EQ(options.Memo1->geometry().left(), inside.left());
        EXPECT_EQ(options.Memo1->geometry().right(), inside.right());
        options.CmdCancel->click();
    });
}

TEST(OptionsDialogLayout, BoxesAndMemosHaveTheirColoursAndFonts)
{
    struct ColourCase {
        const char* name;
        QColor background;
        QColor text;
        bool bold;
    };
    const QColor slate(113, 131, 159);
    const ColourCase cases[] = {
        {"TxtHandle", QColor(192, 192, 192), QColor(128, 0, 0), false},
        {"txtbusy", QColor(192, 192, 192), QColor(128, 0, 0), false},
        {"TxtShared", slate, QColor(72, 86, 106), false},
        {"Memo1", slate, QColor(148, 162, 182), false},
        {"Memo2", slate, QColor(63, 74, 92), true},
    };
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    for (const ColourCase& box : cases) {
        SCOPED_TRACE(box.name);
        const auto* widget = control(ann, QString::fromLatin1(box.name));
        ASSERT_NE(widget, nullptr);
        // Base is the palette role behind the text of an entry field and Text the role of the text
        // itself. WindowText, checked further down, is what labels and check boxes write with.
        EXPECT_EQ(widget->palette().color(QPalette::Base), box.background);
        EXPECT_EQ(widget->palette().color(QPalette::Text), box.text);
        EXPECT_EQ(widget->font().bold(), box.bold);
    }
    const QColor navy(0, 0, 128);
    for (const char* name : {"ChkAlign", "chklist", "ChkStay", "chkweb", "CmdChnick", "Label5"}) {
        SCOPED_TRACE(name);
        const auto* widget = control(ann, QString::fromLatin1(name));
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), navy);
        EXPECT_TRUE(widget->font().bold());
        // pixelSize() is -1 for a font whose size was given in points, so this also proves that
        // the size is set in pixels and does not change with the screen's resolution.
        EXPECT_EQ(widget->font().pixelSize(), 11);
    }
    EXPECT_EQ(control<QLabel>(ann, "Label12")->palette().color(QPalette::WindowText),
              QColor(Qt::yellow));
    EXPECT_EQ(control<QPlainTextEdit>(ann, "TxtScroll")->palette().color(QPalette::Text), navy);
    EXPECT_EQ(control<QPlainTextEdit>(ann, "TxtScroll")->font().pixelSize(), 13);
}

TEST(OptionsDialogLayout, TypingStopsAtTheLimitWhileALongerStoredTextStaysWhole)
{
    struct LimitCase {
        const char* name;
        QString start;
        QString typed;
        QString expected;
    };
    const QString fifty(50, u'b');
    // The nickname box holds 12 characters and the busy text 50. "ann" leaves room for nine of the
    // ten digits, and "User is busy", itself 12 long, leaves room for 38 of the fifty letters.
    // Rows with an empty start show the plain cut, 16 to 12 and 60 to 50.
    const LimitCase cases[] = {
        {"TxtHandle", "", "abcdefghijklmnop", "abcdefghijkl"},
        {"TxtHandle", "ann", "0123456789", "ann012345678"},
        {"txtbusy", "", QString(60, u'b'), fifty},
        {"txtbusy", "User is busy", fifty, "User is busy" + fifty.left(38)},
    };
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        for (const LimitCase& limit : cases) {
            SCOPED_TRACE(limit.name + (": " + limit.start + " + " + limit.typed).toStdString());
            auto* edit = control<QLineEdit>(ann, QString::fromLatin1(limit.name));
            edit->setText(limit.start);
            edit->setFocus();
            // This puts the cursor behind the start text with nothing selected. With a selection
            // the first key would replace the text instead of adding to it.
            edit->end(false);
            QTest::keyClicks(edit, limit.typed);
            EXPECT_EQ(edit->text(), limit.expected);
        }
        // Pasting keeps what fits; a long text can still be shortened.
        dialog.TxtHandle->clear();
        // insert() takes the same path as pasted text: the 24 characters are cut to the first 12
        // and not refused as a whole.
        dialog.TxtHandle->insert(QStringLiteral("pasted_nickname_too_long"));
        EXPECT_EQ(dialog.TxtHandle->text(), "pasted_nickn");

        // A longer nickname the program puts back stays whole; it can be
        // shortened but not lengthened.
        ann.app().core().ncq1->SetUserNick(QStringLiteral("a_very_long_nickname"));
        // A colon is refused in a nickname, and a refusal puts the current nickname back. That is
        // how the 20-character name gets into the box through the program and not through typing.
        dialog.TxtHandle->setText(QStringLiteral(":"));
        dialog.CmdChnick->click();
        EXPECT_EQ(dialog.TxtHandle->text(), "a_very_long_nickname");
        dialog.TxtHandle->setFocus();
        dialog.TxtHandle->end(false);
        QTest::keyClicks(dialog.TxtHandle, QStringLiteral("x"));
        EXPECT_EQ(dialog.TxtHandle->text(), "a_very_long_nickname");
        // Backspace brings the text from 20 characters to 19, still above the limit of 12, so
        // neither x nor y is accepted. The limit stops growth only; it must not cut the excess
        // while the user is editing.
        QTest::keyClick(dialog.TxtHandle, Qt::Key_Backspace);
        QTest::keyClicks(dialog.TxtHandle, QStringLiteral("xy"));
        EXPECT_EQ(dialog.TxtHandle->text(), "a_very_long_nicknam");
        QTest::keyClick(dialog.TxtHandle, Qt::Key_Home);
        QTest::keyClick(dialog.TxtHandle, Qt::Key_Delete);
        EXPECT_EQ(dialog.TxtHandle->text(), "_very_long_nicknam");
        // Editing in the middle keeps the cursor where the user works.
        EXPECT_EQ(dialog.TxtHandle->cursorPosition(), 0);
        dialog.CmdCancel->click();
    });
}

// --- showing and closing ------------------------------------------------------

TEST(OptionsDialogWindow, OkCancelAndTheCloseBoxHideItAndItOpensOnThePageLastShown)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmOptions& dialog = ann.app().FrmOptions();
    // Each opening finds the page the one before it left and then picks another, and each is
    // closed in a different way. A dialog that always returned to its first page, or forgot it on
    // one kind of closing, would fail in the second or third round.
    withModalOptionsOpen(ann, [](TFrmOptions& options) {
        EXPECT_EQ(options.PageControl1->currentWidget(), options.TabSheet1);
        options.PageControl1->setCurrentWidget(options.TabSheet3);
        options.CmdCancel->click();
    });
    withModalOptionsOpen(ann, [](TFrmOptions& options) {
        EXPECT_EQ(options.PageControl1->currentWidget(), options.TabSheet3);
        options.PageControl1->setCurrentWidget(options.TabSheet4);
        options.CmdOk->click();
    });
    withModalOptionsOpen(ann, [](TFrmOptions& options) {
        EXPECT_EQ(options.PageControl1->currentWidget(), options.TabSheet4);
        options.close(); // the close box
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(ann.main().isVisible());
    // None of the three ways of closing may ask for confirmation or report anything.
    EXPECT_TRUE(ann.dialogs.boxes.isEmpty());
}

// --- the controls that act at once ---------------------------------------------

TEST(OptionsDialogControls, AlignToTheRightDocksTheMainWindowAndFixesItsFrame)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    settle(hub);
    // Without a settings file the main window starts docked.
    EXPECT_TRUE(ann.app().FrmOptions().ChkAlign->isChecked());
    EXPECT_TRUE(dockedRight(main));
    EXPECT_FALSE(resizable(main));

    // The box starts ticked, so the first click releases the window and the second docks it again.
    // The checks run while the dialog is still open, which proves that the change does not wait
    // for a button. Docking and the fixed frame have to change together.
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.ChkAlign->click();
        EXPECT_FALSE(main.alignedRight());
        EXPECT_TRUE(resizable(main));
        // Released, the user can move it away and it stays there.
        main.move(40, 30);
        EXPECT_EQ(main.pos(), QPoint(40, 30));

        dialog.ChkAlign->click();
        EXPECT_TRUE(main.alignedRight());
        EXPECT_TRUE(dockedRight(main));
        EXPECT_FALSE(resizable(main));
        dialog.CmdCancel->click();
    });
    // Cancel undoes nothing.
    EXPECT_TRUE(dockedRight(main));
}

TEST(OptionsDialogControls, ADockedMainWindowDraggedAwayGoesBackToItsEdge)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    settle(hub);
    ASSERT_TRUE(dockedRight(main));
    main.move(40, 30);
    // This lets queued events run, so the return to the edge is seen even if it is done from the
    // event loop and not within move().
    QCoreApplication::processEvents();
    EXPECT_TRUE(dockedRight(main)) << main.pos().x() << "," << main.pos().y();
}

TEST(OptionsDialogControls, StayOnTopKeepsTheMainWindowAboveOthersAndShown)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    EXPECT_FALSE(staysOnTop(main));
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.ChkStay->click();
        EXPECT_TRUE(staysOnTop(main));
        // Qt hides a window when its flags are changed, so it has to be shown again after the
        // switch. Without that step the main window would vanish on each click. The dock position
        // is checked as well because showing the window again could lose it.
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(dockedRight(main));
        dialog.ChkStay->click();
        EXPECT_FALSE(staysOnTop(main));
        EXPECT_TRUE(main.isVisible());
        // An odd number of clicks leaves the option on, so the check after the dialog has closed
        // can tell that Cancel did not undo it.
        dialog.ChkStay->click();
        dialog.CmdCancel->click();
    });
    EXPECT_TRUE(staysOnTop(main));

    // A hidden main window stays hidden; it is on top once it shows again.
    main.hide();
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        // Off and on again: the flag changes twice while the window is hidden and ends as it
        // began. Neither change may bring the window back, though a visible window does need
        // showing again after one.
        dialog.ChkStay->click();
        dialog.ChkStay->click();
        dialog.CmdCancel->click();
    });
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(staysOnTop(main));
}

TEST(OptionsDialogControls, ComputerNamesOnlySwitchesThePeerListStyleAndItsPictures)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    const QListView& list = *ann.main().LstNetwork;
    const QSize pictures = ann.app().FrmStuff().ImgNcq.size();
    // The first tick changes nothing visible: the list starts that way.
    EXPECT_EQ(list.flow(), QListView::TopToBottom);
    EXPECT_EQ(list.iconSize(), pictures);
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.chklist->click();
        EXPECT_EQ(list.flow(), QListView::TopToBottom);
        EXPECT_EQ(list.iconSize(), pictures);
        // Taking the tick away is the first click that shows an effect: the box starts unticked
        // although the list already has the ticked look, so the first click only brings the two
        // into line.
        dialog.chklist->click();
        EXPECT_EQ(list.flow(), QListView::LeftToRight);
        // Two sizes pass as "no pictures": a default QSize, which is invalid, and 0 by 0, which is
        // valid but empty. The list may use either.
        EXPECT_FALSE(list.iconSize().isValid() && !list.iconSize().isEmpty());
        dialog.chklist->click();
        EXPECT_EQ(list.flow(), QListView::TopToBottom);
        EXPECT_EQ(list.iconSize(), pictures);
        dialog.CmdCancel->click();
    });
}

TEST(OptionsDialogControls, TheMainWindowFollowsTheOptionsWhoeverChangesThem)
{
    // The dialog's controls only edit the options; the main window follows
    // the options themselves, and the dialog's Ok stores what they hold.
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TFrmMain& main = ann.main();
    const QListView& list = *main.LstNetwork;
    settle(hub);
    Options& options = ann.app().options();

    // Docking and the frame are separate options here, so both are set. Clicking the box in the
    // dialog changes the two together, as the docking test shows.
    options.setAlignedRight(false);
    options.setResizableFrame(true);
    options.setStayOnTop(true);
    options.setPeerListStyle(false);
    options.setWebPort(QStringLiteral("8181"));
    EXPECT_FALSE(main.alignedRight());
    EXPECT_TRUE(resizable(main));
    EXPECT_TRUE(staysOnTop(main));
    EXPECT_EQ(list.flow(), QListView::LeftToRight);

    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        EXPECT_EQ(dialog.TxtPort->text(), "8181");
        EXPECT_FALSE(dialog.ChkAlign->isChecked());
        EXPECT_TRUE(dialog.ChkStay->isChecked());
        EXPECT_FALSE(dialog.chklist->isChecked());
        dialog.CmdOk->click();
    });
    const QString written = QString::fromUtf8(fileBytes(ann.settingsFile));
    // The line break is part of the search, so "align=0" cannot match a line with a longer value.
    // The letter case counts too.
    for (const char* line : {"align=0", "stay_on_top=1", "Port=8181"})
        EXPECT_TRUE(written.contains(QString::fromLatin1(line) + u'\n')) << line;

    // Every switch is now turned the other way, with the dialog closed. This shows that the main
    // window follows in both directions and does not need the dialog to be open.
    options.setAlignedRight(true);
    options.setResizableFrame(false);
    options.setStayOnTop(false);
    options.setPeerListStyle(true);
    EXPECT_TRUE(dockedRight(main));
    EXPECT_FALSE(resizable(main));
    EXPECT_FALSE(staysOnTop(main));
    EXPECT_EQ(list.flow(), QListView::TopToBottom);
}

TEST(OptionsDialogControls, TheSharePathIsTheFolderOfTheFilePicked)
{
    struct PickCase {
        QString before;
        std::optional<QString> answer;
        QString expected;
    };
    // The rows share one dialog and depend on their order: the cancelled pick in the second gives
    // /srv/share/music/ only because the first chose a file there. Moving or inserting a row can
    // change what a later cancelled one should give.
    const PickCase cases[] = {
        {"", "/srv/share/music/song.mp3", "/srv/share/music/"},
        // Cancelled: the previous choice applies again.
        {"typed by hand", std::nullopt, "/srv/share/music/"},
        {"", "/readme.txt", "/"},
        // A name without a folder changes nothing.
        {"typed by hand", "readme.txt", "typed by hand"},
        // Blanks and backslashes are ordinary characters of a name here.
        {"", "/home/ann/my files/a\\b/x", "/home/ann/my files/a\\b/"},
    };
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.PageControl1->setCurrentWidget(dialog.TabSheet3);
        for (const PickCase& pick : cases) {
            SCOPED_TRACE(pick.answer.value_or("(cancelled)").toStdString());
            dialog.TxtShared->setText(pick.before);
            // The answer must be queued before the click, because the scripted file box is
            // answered while the click is still being handled.
            ann.dialogs.fileAnswers.enqueue(pick.answer);
            dialog.SpeedButton1->click();
            ASSERT_FALSE(ann.dialogs.boxes.isEmpty());
            EXPECT_EQ(ann.dialogs.boxes.last().kind, ScriptedDialogs::BoxKind::OpenFile);
            EXPECT_EQ(dialog.TxtShared->text(), pick.expected);
        }
        dialog.CmdCancel->click();
    });
}

TEST(OptionsDialogControls, TheMouseOverEitherMemoLeavesNothingSelectedInTheAboutMemo)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.Memo2->setPlainText(QStringLiteral("Tolvex\nchat on your network"));
        dialog.TxtScroll->setPlainText(QStringLiteral("a log line"));
        for (QPlainTextEdit* memo : {dialog.TxtScroll, dialog.Memo2}) {
            SCOPED_TRACE(memo->objectName().toStdString());
            dialog.TxtScroll->selectAll();
            QTextCursor cursor = dialog.Memo2->textCursor();
            // The anchor is at 3 and the cursor at 10, and afterwards the cursor must stand at 3.
            // The selection is thus collapsed to its start; QTextCursor::clearSelection() alone
            // would leave the cursor at 10.
            cursor.setPosition(3);
            cursor.setPosition(10, QTextCursor::KeepAnchor);
            dialog.Memo2->setTextCursor(cursor);
            moveMouseOver(memo);
            EXPECT_FALSE(dialog.Memo2->textCursor().hasSelection());
            EXPECT_EQ(dialog.Memo2->textCursor().position(), 3);
            // The log's own selection is its own business.
            EXPECT_EQ(dialog.TxtScroll->textCursor().selectedText(), "a log line");
        }
        dialog.CmdCancel->click();
    });
}

// --- the nickname ---------------------------------------------------------------

TEST(OptionsDialogNickname, AChangeIsAnnouncedAndRenamesTheEntryInEveryList)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // Forgets the start-up datagrams, so what the hub holds at the end comes from the change of
    // nickname.
    hub.clearTraffic();
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.TxtHandle->setText(QStringLiteral("ann smith"));
        dialog.CmdChnick->click();
        // The blank becomes an underscore before the name is used, and the box shows the name as
        // applied and not as typed.
        EXPECT_EQ(dialog.TxtHandle->text(), "ann_smith");
        EXPECT_EQ(ann.app().core().ncq1->UserNick(), "ann_smith");
        // The status bar waits for the announcement to come back.
        EXPECT_EQ(ann.main().statusPanelText(1), "ann");
        settle(hub);
        EXPECT_EQ(ann.main().statusPanelText(1), "ann_smith");
        dialog.CmdCancel->click();
    });
    // Announced under the old nickname, once.
    EXPECT_EQ(nickDatagrams(hub), QStringList{"nick://ann:ann_smith"});
    // One entry for each user: the old nickname has been replaced and not left beside the new one.
    // Ann's own list must change as well, not just the lists of those who hear from her.
    EXPECT_EQ(bob.peers(), (QStringList{"ann_smith=1", "bob=1"}));
    EXPECT_EQ(ann.peers(), (QStringList{"ann_smith=1", "bob=1"}));
}

TEST(OptionsDialogNickname, EnterInTheBoxAppliesItLikeItsOk)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        TestUser::typeLine(dialog.TxtHandle, QStringLiteral("anna"));
        // QDialog normally hands Enter on to its default button, which would close the dialog. In
        // this box Enter must apply the nickname and go no further.
        EXPECT_TRUE(dialog.isVisible());
        dialog.CmdCancel->click();
    });
    EXPECT_EQ(ann.app().core().ncq1->UserNick(), "anna");
    // The traffic was not cleared in this test, so the comparison also shows that starting up
    // announces no nickname.
    EXPECT_EQ(nickDatagrams(hub), QStringList{"nick://ann:anna"});
}

TEST(OptionsDialogNickname, RefusedNicknamesSendNothingAndPutTheCurrentOneBack)
{
    struct RefusalCase {
        QString typed;
        bool offeredForRetyping; ///< focused and selected
        QString why;             ///< what the dialog says beside the box
    };
    const QString colon = QStringLiteral("A nickname cannot hold \":\".");
    // Names that break a rule come first and are not offered for retyping; names already in the
    // peer list come after them and are. Letter case is ignored beyond ASCII too, so "ZOË"
    // collides with "zoë", while the accent counts, which is why "zoe" is accepted further down.
    const RefusalCase cases[] = {
        {"a:b", false, colon},
        {":", false, colon},
        {"new name:", false, colon},
        {"", false, "A nickname cannot be empty."},
        // "+" parts the sender from the addressee of a private message.
        {"a+b", false, "A nickname cannot hold \"+\"."},
        // Borne by someone in the peer list, ignoring letter case.
        {"BOB", true, "\"BOB\" is taken by another user."},
        {"Zoë", true, "\"Zoë\" is taken by another user."},
        {"ZOË", true, "\"ZOË\" is taken by another user."},
        // The user's own entry counts too.
        {"ann", true, "That is your nickname already."},
        {"ANN", true, "That is your nickname already."},
    };
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    TestUser zoe(hub, QStringLiteral("zoë"));
    settle(hub);
    ASSERT_EQ(ann.peers(), (QStringList{"ann=1", "bob=1", "zoë=1"}));
    hub.clearTraffic();
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        for (const RefusalCase& refusal : cases) {
            SCOPED_TRACE(refusal.typed.toStdString());
            // Moving the focus away before each row means that focus in the nickname box can only
            // come from this row's refusal. Without it a row that must not take the focus would
            // inherit it from the one before.
            dialog.txtbusy->setFocus();
            dialog.TxtHandle->setText(refusal.typed);
            dialog.CmdChnick->click();
            EXPECT_EQ(dialog.TxtHandle->text(), "ann");
            EXPECT_EQ(dialog.focusWidget() == dialog.TxtHandle, refusal.offeredForRetyping);
            EXPECT_EQ(dialog.TxtHandle->selectedText(), refusal.offeredForRetyping ? "ann" : "");
            EXPECT_EQ(ann.app().core().ncq1->UserNick(), "ann");
            EXPECT_EQ(dialog.NicknameRefusal->text(), refusal.why);
            EXPECT_TRUE(dialog.NicknameRefusal->isVisibleTo(&dialog));
            // The label has to be at least as wide as its text in its own font, or a longer
            // reason, such as one that quotes the name, would be cut off.
            EXPECT_GE(dialog.NicknameRefusal->width(),
                      dialog.NicknameRefusal->fontMetrics().horizontalAdvance(refusal.why));
        }
        // Typing anew takes the reason away.
        QTest::keyClick(dialog.TxtHandle, Qt::Key_X);
        EXPECT_EQ(dialog.NicknameRefusal->text(), "");
        settle(hub);
        dialog.CmdCancel->click();
    });
    EXPECT_TRUE(hub.traffic().isEmpty());
    EXPECT_EQ(bob.peers(), (QStringList{"ann=1", "bob=1", "zoë=1"}));

    // Differing by more than letter case is another name.
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        // A refused name comes first so that a reason is on show. The empty text checked
        // afterwards then proves that it was taken away and not merely that nothing was ever said.
        dialog.TxtHandle->setText(QStringLiteral(":"));
        dialog.CmdChnick->click();
        dialog.TxtHandle->setText(QStringLiteral("zoe"));
        dialog.CmdChnick->click();
        // Taken, the name leaves nothing said against it.
        EXPECT_EQ(dialog.NicknameRefusal->text(), "");
        dialog.CmdCancel->click();
    });
    EXPECT_EQ(nickDatagrams(hub), QStringList{"nick://ann:zoe"});
}

// --- the settings file ---------------------------------------------------------

namespace {

struct Settings {
    QString nickname;
    bool align;
    QString busy;
    bool stayOnTop;
    // Kept as text because the port is not validated: "eighty" and "8080x" are read and stored as
    // they stand.
    QString port;
};

// What a start without a usable settings file gives. The nickname comes from the computer name "my
// pc" that each row passes in, with its blank turned into an underscore.
const Settings Defaults{"my_pc", true, "User is busy", false, "80"};

// Starts from a copy of the defaults, so a row names only what its file changes. Setting align to
// false, for example, gives "my_pc", false, "User is busy", false, "80". Defaults itself stays
// untouched for the other rows.
Settings with(std::function<void(Settings&)> change)
{
    Settings settings = Defaults;
    change(settings);
    return settings;
}

struct ReadCase {
    const char* what;
    QString file; ///< null: no file at all
    Settings expected;
};

/// A file of binary garbage: every byte value, NUL included, in a scrambled order.
QString garbage()
{
    QByteArray bytes;
    // 167 is odd and so shares no factor with 256: any 256 successive steps give each byte value
    // exactly once, and 4096 steps go round sixteen times. The sequence starts 13, 180, 91 and is
    // the same on every run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>((i * 167 + 13) % 256));
    return QString::fromLatin1(bytes);
}

/// A file much larger than a settings file ever is; its last key lies beyond
/// what is read.
QString huge()
{
    QString text = QStringLiteral("[Common]\nNickname=zed\n");
    const QString filler = QStringLiteral("; ") + QString(76, u'x') + u'\n';
    // Each filler line is a comment of 79 characters, so it takes about 39,800 of them to pass
    // 3,145,728. The nickname at the front must be read and the port behind the filler must not,
    // which is why the expected port stays at its default.
    while (text.size() < 3 * 1024 * 1024)
        text += filler;
    return text + QStringLiteral("port=9\n");
}

} // namespace

TEST(OptionsDialogSettings, TheFileIsReadByItsRulesAndAppliedAtStart)
{
    const QString sixty(60, u'z');
    // For the two switches, zero in decimal or in hexadecimal, after 0x or $, means off and any
    // other integer means on, negative ones included. An empty value or one that is not an integer
    // leaves the default. The text settings differ: an empty nickname, busy text or port is taken
    // as empty.
    const ReadCase cases[] = {
        {"no file", QString(), Defaults},
        {"an empty file", "", Defaults},
        {"every key",
         "[Common]\nNickname=zed\nAlign=0\nBusyMsg=gone fishing\nstay_on_top=1\nport=8080\n",
         {"zed", false, "gone fishing", true, "8080"}},
        {"keys and section in other letter cases",
         "[COMMON]\nNICKNAME=Zed\nalign=0\nbusymsg=out\nSTAY_ON_TOP=1\nPort=8081\n",
         {"Zed", false, "out", true, "8081"}},
        {"hexadecimal zero", "[Common]\nAlign=0x0\n", with([](Settings& s) { s.align = false; })},
        {"hexadecimal zero after $", "[Common]\nAlign=$0\n",
         with([](Settings& s) { s.align = false; })},
        {"not an integer", "[Common]\nAlign=abc\nstay_on_top=yes\n", Defaults},
        {"any integer but zero", "[Common]\nstay_on_top=2\nAlign=-1\n",
         with([](Settings& s) { s.stayOnTop = true; })},
        {"hexadecimal", "[Common]\nstay_on_top=0X1f\n",
         with([](Settings& s) { s.stayOnTop = true; })},
        {"empty values",
         "[Common]\nNickname=\nBusyMsg=\nport=\nAlign=\n",
         {"", true, "", false, ""}},
        {"a nickname with blanks, and too long to type", "[Common]\nNickname=ann smith the first\n",
         with([](Settings& s) { s.nickname = "ann_smith_the_first"; })},
        {"a nickname that peers would cut: the computer name, without a word",
         "[Common]\nNickname=a+b\nport=81\n", with([](Settings& s) { s.port = "81"; })},
        {"a nickname with a colon: the same", "[Common]\nNickname=ann smith: the first\n",
         Defaults},
        {"a nickname too long for any datagram to carry: the computer name, without a word",
         "[Common]\nNickname=" + QString(1'000'000, u'x') + "\nport=81\n",
         with([](Settings& s) { s.port = "81"; })},
        {"a busy text too long to type", "[Common]\nBusyMsg=" + sixty + "\n",
         with([&](Settings& s) { s.busy = sixty; })},
        {"an unvalidated port", "[Common]\nport=eighty\n",
         with([](Settings& s) { s.port = "eighty"; })},
        {"keys of another section", "[Other]\nNickname=zed\nAlign=0\n[Common]\n", Defaults},
        {"keys before any section", "Nickname=zed\nAlign=0\n", Defaults},
        {"duplicate keys and sections: the first counts",
         "[Common]\nNickname=first\nNickname=second\n[common]\nport=1\nNickname=third\n",
         with([](Settings& s) {
             s.nickname = "first";
             // The port comes from the second section, because the first does not hold that key.
             // Sections of the same name are searched as one, so the first value counts for each
             // key and not for each section.
             s.port = "1";
         })},
        {"binary garbage", garbage(), Defaults},
        {"binary garbage after the keys", "[Common]\nNickname=zed\n" + garbage() + "\nport=9\n",
         with([](Settings& s) { s.nickname = "zed"; })},
        {"a huge file", huge(), with([](Settings& s) { s.nickname = "zed"; })},
    };
    // Each row needs a hub and a user of its own, because the file is read at start-up and traffic
    // from another row would upset the checks at the end.
    for (const ReadCase& read : cases) {
        SCOPED_TRACE(read.what);
        LoopbackHub hub;
        TestUser user(hub, QStringLiteral("my pc"), {}, read.file);
        TFrmOptions& dialog = user.app().FrmOptions();
        TFrmMain& main = user.main();
        const Settings& expected = read.expected;

        EXPECT_EQ(dialog.TxtHandle->text(), expected.nickname);
        EXPECT_EQ(user.app().core().ncq1->UserNick(), expected.nickname);
        EXPECT_EQ(main.statusPanelText(1), expected.nickname);
        EXPECT_EQ(dialog.ChkAlign->isChecked(), expected.align);
        EXPECT_EQ(main.alignedRight(), expected.align);
        // Aligned means docked with a fixed frame, and not aligned means neither. Comparing with
        // the real geometry, and not just the flag, catches a setting that is read but never
        // applied.
        EXPECT_EQ(dockedRight(main), expected.align);
        EXPECT_EQ(resizable(main), !expected.align);
        EXPECT_EQ(dialog.txtbusy->text(), expected.busy);
        EXPECT_EQ(dialog.ChkStay->isChecked(), expected.stayOnTop);
        EXPECT_EQ(staysOnTop(main), expected.stayOnTop);
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(dialog.TxtPort->text(), expected.port);
        EXPECT_EQ(main.windowTitle(), "Tolvex, Build " TOLVEX_BUILD_NUMBER);
        EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.TabSheet1);
        EXPECT_TRUE(user.dialogs.boxes.isEmpty());

        // The stored nickname is not announced: the answer to the start-up
        // probe carries it.
        settle(hub);
        EXPECT_TRUE(nickDatagrams(hub).isEmpty());
        // The expected datagram is built with the program's own wire functions, from the nickname
        // as cleaned up. For "ann smith the first" it must therefore carry the form with
        // underscores.
        EXPECT_TRUE(hub.traffic().contains(wire::toDatagram(wire::joinText(expected.nickname, 0))));
    }
}

TEST(OptionsDialogSettings, NotAlignedTheMainWindowStaysWhereItsLayoutPutsIt)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"), {}, QStringLiteral("[Common]\nAlign=0\n"));
    TFrmMain& main = ann.main();
    const QRect available = main.screen()->availableGeometry();
    // The middle of the window lies on the middle of the available area. For an area of 1000 by
    // 800 at the origin and a window of 200 by 400, the centres are (499, 399) and (99, 199),
    // which gives the position (400, 200).
    EXPECT_EQ(main.pos(), available.center() - main.rect().center());
    EXPECT_FALSE(main.alignedRight());
    EXPECT_TRUE(resizable(main));
}

TEST(OptionsDialogSettings, OkStoresFourSettingsThatANewStartReadsBack)
{
    LoopbackHub hub;
    // The file already holds align and port in other letter cases, a busy text, a comment and a
    // foreign section. Storing has to update the first two in place of adding them and carry the
    // rest over.
    const QString before = QStringLiteral("; shared by every copy on this machine\n"
                                          "[Common]\nBusyMsg=out to lunch\nAlign=1\nport=80\n"
                                          "[Other]\nkeep=me\n");
    QString written;
    {
        // The first user lives in a block of its own and is gone before the second starts, so all
        // that passes between them is the text read from the file.
        TestUser ann(hub, QStringLiteral("ann"), {}, before);
        settle(hub);
        withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
            dialog.ChkAlign->click();
            dialog.ChkStay->click();
            dialog.TxtPort->setText(QStringLiteral("8080x"));
            // The name is applied by the typed line, which makes "ann_smith" the current nickname.
            // What is typed into the box after it is never applied and must not reach the file.
            TestUser::typeLine(dialog.TxtHandle, QStringLiteral("ann smith"));
            // Neither an unapplied nickname nor the busy text is stored.
            dialog.TxtHandle->setText(QStringLiteral("unapplied"));
            dialog.txtbusy->setText(QStringLiteral("back soon"));
            dialog.CmdOk->click();
        });
        EXPECT_TRUE(ann.dialogs.boxes.isEmpty());
        written = QString::fromUtf8(fileBytes(ann.settingsFile));
    }
    // Written in these letter cases, everything else in the file kept.
    for (const char* line :
         {"Nickname=ann_smith", "align=0", "stay_on_top=1", "Port=8080x",
          "; shared by every copy on this machine", "BusyMsg=out to lunch", "[Other]", "keep=me"}) {
        EXPECT_TRUE(written.contains(QString::fromLatin1(line) + u'\n')) << line << "\n"
                                                                         << written.toStdString();
    }
    EXPECT_FALSE(written.contains(QLatin1String("unapplied")));
    EXPECT_FALSE(written.contains(QLatin1String("back soon")));

    TestUser again(hub, QStringLiteral("ann"), {}, written);
    TFrmOptions& dialog = again.app().FrmOptions();
    // The second user also starts under the computer name "ann", so "ann_smith" can only come from
    // the stored file.
    EXPECT_EQ(again.app().core().ncq1->UserNick(), "ann_smith");
    EXPECT_FALSE(dialog.ChkAlign->isChecked());
    EXPECT_FALSE(again.main().alignedRight());
    EXPECT_TRUE(dialog.ChkStay->isChecked());
    EXPECT_TRUE(staysOnTop(again.main()));
    EXPECT_EQ(dialog.TxtPort->text(), "8080x");
    EXPECT_EQ(dialog.txtbusy->text(), "out to lunch");
}

TEST(OptionsDialogSettings, CancelAndTheCloseBoxStoreNothingAndUndoNothing)
{
    const std::function<void(TFrmOptions&)> closings[] = {
        [](TFrmOptions& dialog) { dialog.CmdCancel->click(); },
        [](TFrmOptions& dialog) { dialog.close(); },
        [](TFrmOptions& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
    };
    for (const auto& closeDialog : closings) {
        LoopbackHub hub;
        const QString before = QStringLiteral("[Common]\nNickname=ann\n");
        TestUser ann(hub, QStringLiteral("my pc"), {}, before);
        settle(hub);
        // Each of these changes is in force before the dialog closes, so the ways of closing
        // differ from Ok only in leaving the file alone.
        withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
            dialog.ChkAlign->click();
            dialog.ChkStay->click();
            dialog.TxtPort->setText(QStringLiteral("81"));
            TestUser::typeLine(dialog.TxtHandle, QStringLiteral("anna"));
            closeDialog(dialog);
        });
        // Compared byte for byte: a rewrite with the same values but another layout would fail as
        // well.
        EXPECT_EQ(fileBytes(ann.settingsFile), before.toUtf8());
        EXPECT_EQ(ann.app().core().ncq1->UserNick(), "anna");
        EXPECT_FALSE(ann.main().alignedRight());
        EXPECT_TRUE(staysOnTop(ann.main()));
        EXPECT_EQ(ann.app().FrmOptions().TxtPort->text(), "81");

        // Stored with a later "&Ok".
        withModalOptionsOpen(ann, [](TFrmOptions& dialog) { dialog.CmdOk->click(); });
        // The existing nickname line is changed where it stands and the three missing keys are
        // added behind it, in the order in which they are stored. The values come from the first
        // opening, although nothing was touched in the second.
        EXPECT_EQ(fileBytes(ann.settingsFile),
                  "[Common]\nNickname=anna\nalign=0\nstay_on_top=1\nPort=81\n");
    }
}

TEST(OptionsDialogSettings, AnUnwritableFileIsReportedOnceTheDialogHasClosed)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    // A folder where the file should be: the system refuses the write even to
    // root.
    ASSERT_TRUE(QDir().mkpath(ann.settingsFile));
    // Starts as true so that the check below fails if no box appears at all and the callback never
    // runs.
    bool dialogShownWithTheError = true;
    ann.dialogs.whileOpen = [&](const ScriptedDialogs::Box&) {
        dialogShownWithTheError = ann.app().FrmOptions().isVisible();
    };
    withModalOptionsOpen(ann, [](TFrmOptions& dialog) {
        dialog.ChkStay->click();
        TestUser::typeLine(dialog.TxtHandle, QStringLiteral("anna"));
        dialog.CmdOk->click();
    });
    settle(hub);
    // Several settings were to be stored, yet the user sees one box. The save stops or is summed
    // up after a failure and does not report each key.
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].kind, ScriptedDialogs::BoxKind::Error);
    EXPECT_EQ(ann.dialogs.boxes[0].text, "Unable to write to " + ann.settingsFile);
    EXPECT_FALSE(dialogShownWithTheError);
    // Nothing else is lost: the settings stay in force and the dialog keeps them.
    EXPECT_EQ(ann.app().core().ncq1->UserNick(), "anna");
    EXPECT_TRUE(staysOnTop(ann.main()));
    EXPECT_TRUE(ann.app().FrmOptions().ChkStay->isChecked());
    EXPECT_TRUE(QFileInfo(ann.settingsFile).isDir());
}

TEST(OptionsDialogSettings, AWriteRefusedHalfwayKeepsTheKeysWrittenBeforeIt)
{
    LoopbackHub hub;
    const QString before = QStringLiteral("; keep me\n[Common]\nNickname=ann\n[Other]\nkeep=me\n");
    TestUser ann(hub, QStringLiteral("ann"), {}, before);
    settle(hub);
    // The file as it is once the new nickname alone is written: the system
    // lets no file grow beyond it, so the next key is refused.
    const QString expected = ann.settingsFolder.filePath(QStringLiteral("expected.ini"));
    ASSERT_TRUE(writeFileBytes(expected, before.toUtf8()));
    // The reference is made with the program's own file writer, so its layout matches what the
    // dialog will produce up to this point. "ann" and "zed" are equally long, so changing the
    // nickname needs no more room, while adding a line for the next setting does.
    IniFile(expected).writeString(QStringLiteral("Common"), QStringLiteral("Nickname"),
                                  QStringLiteral("zed"));
    const QByteArray nicknameWritten = fileBytes(expected);
    ASSERT_TRUE(nicknameWritten.contains("Nickname=zed"));

    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        TestUser::typeLine(dialog.TxtHandle, QStringLiteral("zed"));
        // The limit is set after the typing and directly before Ok, so it meets the write of the
        // settings and nothing earlier in the test.
        FileSizeLimit limit(static_cast<rlim_t>(nicknameWritten.size()));
        ASSERT_TRUE(limit.isActive());
        dialog.CmdOk->click();
    });
    settle(hub);
    // The nickname is in the file, no later key is, and the comment and the foreign section are
    // still there. The refused write must not leave the file cut short or empty.
    EXPECT_EQ(fileBytes(ann.settingsFile), nicknameWritten);
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].text, "Unable to write to " + ann.settingsFile);
}

TEST(OptionsDialogSettings, TheCaptionShowsTheBuildFromTheProgramFilesOwnVersionRecord)
{
    FixedFileInfo record;
    ASSERT_TRUE(GetFixedFileInfo(QCoreApplication::applicationFilePath(), record));
    // The low 16 bits of this half of the version hold its fourth number, the build; the third
    // sits above them. A value of 0x00020011, for example, gives 0x0011, which is 17.
    EXPECT_EQ(QString::number(record.fileVersionLS & 0xFFFF), TOLVEX_BUILD_NUMBER);

    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    EXPECT_EQ(ann.main().windowTitle(), "Tolvex, Build " TOLVEX_BUILD_NUMBER);
}

TEST(OptionsDialogNetworks, TypedEntriesApplyAtOnceShowWhatIsLeftOutAndOkStoresThem)
{
    // Two segments behind a router; bob's settings file lists ann's network.
    LoopbackHub first(QStringLiteral("10.213.1"));
    LoopbackHub second(QStringLiteral("10.213.2"));
    LoopbackHub::route(first, second);
    TestUser ann(first, QStringLiteral("ann"), {}, QStringLiteral("[Common]\nNickname=ann\n"));
    ann.host.addNetwork(QStringLiteral("10.213.1.1"), 24);
    TestUser bob(second, QStringLiteral("bob"), {},
                 QStringLiteral("[Common]\nNickname=bob\nOtherNetworks=10.213.1.255\n"));
    settle(first);
    settle(second);
    // bob's join, sent to ann's network too, reaches ann; ann's answers stay
    // on her segment while she lists nothing.
    EXPECT_TRUE(ann.peers().contains(QStringLiteral("bob=1")))
        << ann.peers().join(u' ').toStdString();
    EXPECT_FALSE(bob.peers().join(u' ').contains(QLatin1String("ann")))
        << bob.peers().join(u' ').toStdString();
    EXPECT_EQ(bob.app().options().otherNetworks(), QStringList{"10.213.1.255"});
    EXPECT_EQ(bob.find<QPlainTextEdit>(QStringLiteral("TxtNetworks"))->toPlainText(),
              "10.213.1.255");

    // One entry for each outcome: the first is accepted, the second lies in ann's own network, the
    // third is in the network the first already covers, and the last is no address at all.
    const QStringList typed{"10.213.2.255", "10.213.1.255", "10.213.2.7", "not an address!"};
    withModalOptionsOpen(ann, [&](TFrmOptions& dialog) {
        dialog.TxtNetworks->setFocus();
        for (const QString& line : typed) {
            QTest::keyClicks(dialog.TxtNetworks, line);
            // Return after the last entry too leaves an empty line at the end. It must not become
            // an entry, since the options are then compared with exactly these four. The line
            // typed just before Ok uses it.
            QTest::keyClick(dialog.TxtNetworks, Qt::Key_Return);
        }
        // In force once typing pauses, without "&Ok".
        EXPECT_TRUE(waitUntil([&] { return ann.app().options().otherNetworks() == typed; }));
        // The options keep all four entries as typed, while the sending side uses only the
        // accepted one.
        EXPECT_EQ(ann.app().core().otherNetworks().destinations(),
                  QList<QHostAddress>{QHostAddress(QStringLiteral("10.213.2.255"))});
        // Beside the field, each entry left out with why; the one accepted
        // is not named there.
        const QStringList refusals = dialog.NetworkRefusals->text().split(u'\n');
        ASSERT_EQ(refusals.size(), 3) << dialog.NetworkRefusals->text().toStdString();
        EXPECT_TRUE(refusals[0].startsWith(QLatin1String("10.213.1.255: ")));
        EXPECT_TRUE(refusals[0].contains(QLatin1String("10.213.1.0/24")))
            << refusals[0].toStdString();
        EXPECT_TRUE(refusals[1].startsWith(QLatin1String("10.213.2.7: ")));
        EXPECT_TRUE(refusals[1].contains(QLatin1String("twice"))) << refusals[1].toStdString();
        EXPECT_TRUE(refusals[2].startsWith(QLatin1String("not an address!: ")));
        EXPECT_TRUE(dialog.NetworksExplained->text().contains(QLatin1String("this one too")));

        // One more line, typed just before "&Ok": stored all the same.
        QTest::keyClicks(dialog.TxtNetworks, QStringLiteral("10.213.9.255"));
        // There is no wait between the typing and the click. Ok has to take over the text itself
        // and not rely on the pause that normally puts it in force.
        dialog.CmdOk->click();
    });
    const QStringList stored = typed + QStringList{"10.213.9.255"};
    EXPECT_EQ(ann.app().options().otherNetworks(), stored);
    // Stored as typed, refusals included: the file is the whole office's, and
    // what one computer refuses as its own network is another one's way there.
    const QByteArray written = fileBytes(ann.settingsFile);
    EXPECT_TRUE(written.contains(
        "\nOtherNetworks=10.213.2.255,10.213.1.255,10.213.2.7,not an address!,10.213.9.255\n"))
        << written.toStdString();
    EXPECT_TRUE(written.startsWith("[Common]\nNickname=ann\n")) << written.toStdString();

    // Both sides listing the other, ann's probe reaches bob, and his answer
    // her.
    ann.app().core().ncq1->SendRaw(wire::probeText());
    settle(first);
    settle(second);
    // The first segment is settled a second time because the exchange crosses the router twice:
    // the probe goes from ann to bob's segment, and his answer comes back to hers.
    settle(first);
    EXPECT_TRUE(ann.peers().contains(QStringLiteral("bob=1")))
        << ann.peers().join(u' ').toStdString();
    EXPECT_TRUE(bob.peers().contains(QStringLiteral("ann=1")))
        << bob.peers().join(u' ').toStdString();

    TestUser again(first, QStringLiteral("ann"), {}, QString::fromUtf8(written));
    EXPECT_EQ(again.app().options().otherNetworks(), stored);
    // In the file the entries stand on one line, parted by commas; in the field each has its own
    // line. Reading has to split them again without dropping the refused ones.
    EXPECT_EQ(again.find<QPlainTextEdit>(QStringLiteral("TxtNetworks"))->toPlainText(),
              stored.join(u'\n'));
}
