// SPDX-License-Identifier: GPL-3.0-or-later
// The History window and the history's options, driven as a user does: lines
// exchanged are kept, found by a word as it is typed, each with its
// neighbours, and opened on their day; the options switch the history and
// its bounds in the user's own file and clear it on a "Yes".
#include "ConversationDriving.h"
#include "QtPrinters.h"
#include "TestNames.h"

#include "core/HistoryRecorder.h"
#include "gui/FrmOptions.h"
#include "gui/FrmPublic.h"
#include "gui/HistoryWindow.h"
#include "history/HistoryReader.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "messaging/BaseNcq.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;
using history::Conversation;

namespace {

/// ann keeps a history in a folder of the test's own; bob keeps none.
class KeptHistory : public ::testing::Test {
protected:
    // The store opens on its own time, so each test waits here until it has left the Opening
    // state. The state it reached is not asked: if opening failed, the first flush() fails the
    // test with the store's own message.
    void SetUp() override
    {
        settle(hub);
        ASSERT_TRUE(waitUntil([this] {
            const history::HistoryStore* store = ann.app().core().history().store();
            return store && store->state() != history::HistoryStore::State::Opening;
        }));
    }

    QString historyFile() const { return folder.filePath(QStringLiteral("history.sqlite")); }
    QString settingsFile() const { return folder.filePath(QStringLiteral("history.conf")); }
    // Call it only while the history is on. The recorder has no store once the history is switched
    // off, and the pointer is dereferenced unchecked.
    history::HistoryStore& store() { return *ann.app().core().history().store(); }

    /// Everything handed to the history so far is in the file.
    void flush() { ASSERT_TRUE(store().flush()) << qPrintable(store().offMessage()); }

    /// ann and bob talk privately, and bob writes on the board.
    void talk()
    {
        // The double click on bob opens the conversation window, and first() then picks it, so
        // this relies on no other conversation being open.
        doubleClickEntry(ann.main().LstNetwork, QStringLiteral("bob"));
        TFrmChat* window = ann.main().ChatWindows().first();
        TestUser::typeLine(window->txtsend, QStringLiteral("lunch at noon?"));
        // Settling between one side's line and the other's keeps the order of the talk fixed: the
        // tests expect "noon works for me" between its two neighbours, and every list newest
        // first.
        settle(hub);
        bob.app().core().ncq1->SendPrivMsg(QStringLiteral("ann"),
                                           QStringLiteral("noon works for me"));
        settle(hub);
        TestUser::typeLine(window->txtsend, QStringLiteral("see you there"));
        bob.app().core().ncq1->SendPublic(QStringLiteral("the coffee machine works again"));
        settle(hub);
        flush();
    }

    /// The History window once it has the keyboard and has answered what
    /// it was asked.
    HistoryWindow& answered()
    {
        // An action must have opened the window before this is called. The checks are EXPECT
        // because an ASSERT can only return from a void function, and this one returns a
        // reference.
        HistoryWindow* window = ann.app().historyWindow();
        EXPECT_NE(window, nullptr);
        // Keys and focus checks that follow depend on the window being the active one; asking any
        // earlier would test whatever had the keyboard before.
        EXPECT_TRUE(waitUntil([window] { return QApplication::activeWindow() == window; }));
        // A search is answered later than it is asked, so the lists may still show the previous
        // answer until busy() ends. Call this again after every change to the words, the
        // conversation or the dates.
        EXPECT_TRUE(waitUntil([window] { return !window->busy(); }));
        return *window;
    }

    // Members are built in this order: the folder comes first because historyFile() and
    // settingsFile() read it while ann is being built, and the hub comes before the users that
    // connect to it. They go in reverse, so both users are gone before the hub and the folder.
    QTemporaryDir folder;
    LoopbackHub hub;
    TestUser ann{hub, QStringLiteral("ann"),
                 {},  {},
                 {},  TestUser::keepingHistory(historyFile(), settingsFile())};
    TestUser bob{hub, QStringLiteral("bob")};
};

/// The line found of each entry of the list of lines found.
QStringList hitLines(const QListWidget* list)
{
    // An entry holds several lines of text: a heading, the line found and its neighbours. The line
    // found starts with the five characters "  >  ", which are cut off, while neighbours start
    // with six spaces and are passed over.
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) {
        for (const QString& line : list->item(row)->text().split(u'\n')) {
            if (line.startsWith(QLatin1String("  >  ")))
                lines << line.mid(5);
        }
    }
    return lines;
}

/// What a list shows, one entry an element.
QStringList shown(const QListWidget* list)
{
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries << list->item(row)->text();
    return entries;
}

} // namespace

TEST_F(KeptHistory, AWordTypedFindsItsLineWithItsNeighboursAndEnterOpensItsDay)
{
    talk();
    ann.main().History1->trigger();
    HistoryWindow& window = answered();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.CmbConversation->currentText(), "All conversations");
    // With no words typed every line matches: three of the private talk and one of the board.
    EXPECT_EQ(window.LblState->text(), "4 lines found.");
    EXPECT_TRUE(window.TxtSearch->hasFocus());

    // Typed letter by letter; the word being typed finds the words it begins.
    QTest::keyClicks(window.TxtSearch, QStringLiteral("wor"));
    answered();
    // Both lines contain "works", which "wor" begins. The board's line was said last and so comes
    // first.
    EXPECT_EQ(hitLines(window.LstHits),
              QStringList({"<bob> the coffee machine works again", "<bob> noon works for me"}));
    QTest::keyClicks(window.TxtSearch, QStringLiteral("ks for"));
    answered();
    // The box now reads "works for", and only bob's private line has both words; the board's says
    // "works again".
    ASSERT_EQ(window.LstHits->count(), 1);
    const QStringList hit = window.LstHits->item(0)->text().split(u'\n');
    // Heading, line before, line found and line after make four. The neighbours come from the same
    // conversation, so the board's line is not among them although it followed the talk.
    ASSERT_EQ(hit.size(), 4);
    EXPECT_TRUE(hit[0].endsWith(QLatin1String("  bob"))) << hit[0].toStdString();
    EXPECT_EQ(hit.mid(1), QStringList({"      <ann> lunch at noon?", "  >  <bob> noon works for me",
                                       "      <ann> see you there"}));
    EXPECT_EQ(window.LblState->text(), "1 line found.");

    // Enter opens the day of the conversation, with the line found selected.
    QTest::keyClick(window.TxtSearch, Qt::Key_Return);
    answered();
    const QStringList day = shown(window.LstDay);
    // The day belongs to one conversation: bob's three lines, without the board's line of the same
    // day.
    ASSERT_EQ(day.size(), 3);
    for (const QString& line : day)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  <")).match(line).hasMatch())
            << line.toStdString();
    ASSERT_NE(window.LstDay->currentItem(), nullptr);
    EXPECT_TRUE(
        window.LstDay->currentItem()->text().endsWith(QLatin1String("<bob> noon works for me")));
    EXPECT_TRUE(window.LstDay->currentItem()->isSelected());
    EXPECT_TRUE(window.LblDay->text().startsWith(QLatin1String("bob, ")));
    EXPECT_TRUE(window.LstDay->hasFocus());

    // Tab goes through the controls in reading order, the dates only while
    // ticked.
    const auto focusOrder = [&window] {
        QStringList order;
        // Each walk starts from the search box, so that its result does not depend on where the
        // last one ended.
        window.TxtSearch->setFocus();
        // The name is noted before Tab is pressed, so the starting box counts. Six controls take
        // focus with both dates unticked, and eight steps therefore also show the wrap back to the
        // first two.
        for (int i = 0; i < 8; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return order;
    };
    EXPECT_EQ(focusOrder(), QStringList({"TxtSearch", "CmbConversation", "ChkFrom", "ChkTo",
                                         "LstHits", "LstDay", "TxtSearch", "CmbConversation"}));
    window.ChkFrom->setChecked(true);
    // A date takes Tab from its year to its month to its day, as Qt's date
    // boxes do, before Tab goes on.
    EXPECT_EQ(focusOrder(), QStringList({"TxtSearch", "CmbConversation", "ChkFrom", "DateFrom",
                                         "DateFrom", "DateFrom", "ChkTo", "LstHits"}));
    window.ChkFrom->setChecked(false);

    // Ctrl+F goes back to the words; Esc closes the window.
    QTest::keyClick(window.LstDay, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window.TxtSearch->hasFocus());
    QTest::keyClick(window.TxtSearch, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(KeptHistory, EachWindowOpensTheOneHistoryWindowOnItsOwnConversation)
{
    talk();
    TFrmChat* chat = ann.main().ChatWindows().first();
    auto* board = ann.find<TFrmPublic>(QStringLiteral("FrmPublic"));
    ASSERT_NE(board, nullptr);
    // One way of opening the window and what it should then show. The cases run in order on the
    // same window, so each must also replace the conversation left by the one before.
    struct Case {
        const char* from;
        QAction* action;
        /// Where Ctrl+H is pressed; none: the menu item is clicked.
        QWidget* typedIn;
        const char* conversation;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"conversation window",
         chat->History,
         chat->txtsend,
         "bob",
         {"<ann> see you there", "<bob> noon works for me", "<ann> lunch at noon?"}},
        {"board",
         board->History,
         board->txtsend,
         "Public board",
         {"<bob> the coffee machine works again"}},
        {"main menu",
         ann.main().History1,
         nullptr,
         "All conversations",
         {"<bob> the coffee machine works again", "<ann> see you there", "<bob> noon works for me",
          "<ann> lunch at noon?"}},
    };
    // The address seen in the first case; the later ones must get the same window object, not a
    // second one.
    HistoryWindow* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        if (c.typedIn) {
            // The History window was the active one in the case before, and a shortcut only works
            // in the active window, so the sender's window is brought forward first.
            ASSERT_TRUE(activate(c.typedIn->window()));
            c.typedIn->setFocus();
            QTest::keyClick(c.typedIn, Qt::Key_H, Qt::ControlModifier);
        } else {
            c.action->trigger();
        }
        HistoryWindow& window = answered();
        if (!first)
            first = &window;
        EXPECT_EQ(&window, first);
        EXPECT_TRUE(window.isVisible());
        // The window that asked decides the conversation: its partner, the board, or everything
        // from the main menu.
        EXPECT_EQ(window.CmbConversation->currentText(), c.conversation);
        EXPECT_EQ(hitLines(window.LstHits), c.lines);
        // Closed, it comes back for the next one.
        window.close();
    }
    // The partners the history holds are choices, after every conversation
    // and the board.
    const QStringList choices = TestUser::entries(first->CmbConversation->view());
    // bob is listed once although three lines were exchanged with him. The window was closed, not
    // deleted, so first can still be read here.
    EXPECT_EQ(choices, QStringList({"All conversations", "Public board", "bob"}));
}

TEST_F(KeptHistory, ThePartnerAndTheDatesNarrowWhatIsFound)
{
    const QDate today = QDate::currentDate();
    // Noon keeps a line well inside its day, so a bound on days cannot miss it by a few hours.
    const auto at = [today](int daysAgo) {
        return QDateTime(today.addDays(-daysAgo), QTime(12, 0));
    };
    // Lines go straight to the store with a time of their own, since lines exchanged live would
    // all be of today and leave the dates nothing to narrow.
    const auto keep = [this](const Conversation& where, const QString& text,
                             const QDateTime& when) {
        history::HistoryLine line;
        line.time = when;
        line.conversation = where;
        line.ownNick = QStringLiteral("ann");
        line.text = text;
        store().append(line);
    };
    const Conversation bobs = Conversation::with(QStringLiteral("bob"));
    const Conversation eves = Conversation::with(QStringLiteral("eve"));
    keep(bobs, QStringLiteral("<bob> report due"), at(10));
    keep(eves, QStringLiteral("<eve> report read"), at(3));
    keep(bobs, QStringLiteral("<bob> report sent"), at(1));
    keep(Conversation::board(), QStringLiteral("<bob> report on the board"), at(0));
    // The lines and their partners must be in the file before the window opens and reads them.
    flush();
    ann.main().History1->trigger();
    HistoryWindow& window = answered();
    // All four lines contain the word, so whatever a case leaves out is left out by the
    // conversation or the dates alone.
    QTest::keyClicks(window.TxtSearch, QStringLiteral("report "));

    // Bounds count days back from today. Zero is today and a real bound, so "none" has to be -1
    // and the checks below are for >= 0.
    struct Case {
        const char* name;
        const char* conversation;
        int fromDaysAgo; // -1: no bound
        int toDaysAgo;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"everything",
         "All conversations",
         -1,
         -1,
         {"<bob> report on the board", "<bob> report sent", "<eve> report read",
          "<bob> report due"}},
        {"one partner", "bob", -1, -1, {"<bob> report sent", "<bob> report due"}},
        {"the board", "Public board", -1, -1, {"<bob> report on the board"}},
        {"from a day on",
         "All conversations",
         3,
         -1,
         {"<bob> report on the board", "<bob> report sent", "<eve> report read"}},
        {"up to a day, that day included",
         "All conversations",
         -1,
         3,
         {"<eve> report read", "<bob> report due"}},
        {"one day", "All conversations", 1, 1, {"<bob> report sent"}},
        {"a partner and days", "bob", 5, 0, {"<bob> report sent"}},
        {"a partner on a day without lines", "eve", 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.CmbConversation->setCurrentText(QString::fromLatin1(c.conversation));
        // A list that cannot be edited ignores a text it does not hold and keeps its old choice,
        // so a missing partner has to stop the test here instead of being searched under the wrong
        // name.
        ASSERT_EQ(window.CmbConversation->currentText(), c.conversation);
        // Both boxes are set in every case, ticked or not, so no bound stays on from the case
        // before. For bob with 5 and 0, his line of 10 days ago falls out and the one of yesterday
        // stays.
        window.ChkFrom->setChecked(c.fromDaysAgo >= 0);
        if (c.fromDaysAgo >= 0)
            window.DateFrom->setDate(today.addDays(-c.fromDaysAgo));
        window.ChkTo->setChecked(c.toDaysAgo >= 0);
        if (c.toDaysAgo >= 0)
            window.DateTo->setDate(today.addDays(-c.toDaysAgo));
        // Each of the settings above may start a search of its own; the lists are compared only
        // once the window is no longer busy.
        answered();
        EXPECT_EQ(hitLines(window.LstHits), c.lines);
    }
}

TEST_F(KeptHistory, ALineFoundIsShownAsPlainTextOnOneLine)
{
    history::HistoryLine line;
    line.conversation = Conversation::with(QStringLiteral("eve"));
    line.ownNick = QStringLiteral("ann");
    // The text carries both kinds of line break and two kinds of markup, any of which could break
    // an entry or be drawn as formatting.
    line.text = QStringLiteral("<eve> <b>bold</b>\nsecond\r\nthird <img src=\"x\">");
    store().append(line);
    flush();
    ann.main().History1->trigger();
    HistoryWindow& window = answered();
    QTest::keyClicks(window.TxtSearch, QStringLiteral("bold"));
    answered();
    // Each line break character turns into one space: "\n" gives one before "second", and "\r\n"
    // gives two before "third". The tags stay as typed.
    const QString shownLine = QStringLiteral("<eve> <b>bold</b> second  third <img src=\"x\">");
    EXPECT_EQ(hitLines(window.LstHits), QStringList{shownLine});
    // Qt draws a tooltip that looks like markup as rich text, so the entry must not carry its text
    // there.
    EXPECT_TRUE(window.LstHits->item(0)->toolTip().isEmpty());
    QTest::keyClick(window.TxtSearch, Qt::Key_Return);
    answered();
    ASSERT_EQ(window.LstDay->count(), 1);
    EXPECT_TRUE(window.LstDay->item(0)->text().endsWith(shownLine));
}

namespace {

/// Why the history is off, and the settings file and database that make it so.
struct OffCase {
    // Names the case in the test's own name.
    const char* name;
    // A null array means that no such file is written, so the program starts without one. The same
    // holds for the database.
    QByteArray settings;
    QByteArray database;
    /// The window's words; empty: the words the core said when it turned the
    /// history off.
    QString message;
};

// Not built on KeptHistory, because the files have to lie in the folder before the program starts,
// and the fixture's user has started before a test body runs.
class HistoryOff : public ::testing::TestWithParam<OffCase> {};

} // namespace

TEST_P(HistoryOff, TheWindowSaysSoInOneLine)
{
    const OffCase& c = GetParam();
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("history.sqlite"));
    const QString settings = folder.filePath(QStringLiteral("history.conf"));
    // Each file is closed at the end of its round, so its content is on disk before ann starts
    // below.
    for (const auto& [path, content] :
         {std::pair{database, c.database}, std::pair{settings, c.settings}}) {
        if (content.isNull())
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Declared before ann because the connected lambda writes to it for as long as she runs.
    QString said;
    LoopbackHub hub;
    TestUser::Setup setup = TestUser::keepingHistory(database, settings);
    // Connected before the start, since the history can be turned off while starting and the
    // message would otherwise be missed.
    setup.beforeStart = [&said](TolvexApp& app) {
        QObject::connect(&app.core().history(), &HistoryRecorder::turnedOff,
                         [&said](const QString& message) { said = message; });
    };
    TestUser ann(hub, QStringLiteral("ann"), {}, {}, {}, setup);
    settle(hub);
    // Only a case without words of its own needs the core's message, so only that one waits for
    // it.
    if (c.message.isEmpty()) {
        ASSERT_TRUE(waitUntil([&said] { return !said.isEmpty(); }));
    }
    ann.main().History1->trigger();
    HistoryWindow* window = ann.app().historyWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([window] { return !window->busy(); }));
    // The window must repeat the core's message word for word, or show the words the case gives.
    EXPECT_EQ(window->LblState->text(), c.message.isEmpty() ? said : c.message);
    EXPECT_TRUE(window->LblState->text().startsWith(QLatin1String("History is off: ")));
    EXPECT_EQ(window->LstHits->count(), 0);
    // Nothing was made of a file the history could not use.
    if (!c.database.isNull()) {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.database);
    }
}

// The second case has no settings file, so the history is on by default and fails on its database.
// That is 16 bytes of header and 4080 of 'x', 4096 in all; the length 16 is given because the
// header ends in a zero byte, where a plain literal would be cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryOff,
    ::testing::Values(
        OffCase{
            "switched off in the options",
            "[History]\nKeep=false\n",
            {},
            QStringLiteral("History is off: keeping a history is switched off in the options.")},
        OffCase{
            "a damaged file", {}, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x'), {}}),
    tolvex::test::NamedBy<&OffCase::name>());

TEST_F(KeptHistory, OkWritesTheThreeSettingsToTheUsersOwnFileAndCancelNothing)
{
    // This is the settings file of the test user, a different file from the fixture's
    // settingsFile(), which holds the history's options.
    const QString machineWide = ann.settingsFile;
    withOptionsOpen(ann, [](TFrmOptions& options) {
        EXPECT_TRUE(options.ChkHistory->isChecked());
        EXPECT_EQ(options.SpnHistoryDays->value(), 365);
        EXPECT_EQ(options.SpnHistoryMegabytes->value(), 200);
        options.ChkHistory->setChecked(false);
        options.SpnHistoryDays->setValue(30);
        options.SpnHistoryMegabytes->setValue(5);
        options.CmdCancel->click();
    });
    // Read afresh from the file, so this shows what was stored and not what the dialog still held.
    EXPECT_TRUE(history::HistorySettings(settingsFile()).keepHistory());
    // The history is still running too: unticking the box does nothing before OK.
    EXPECT_NE(ann.app().core().history().store(), nullptr);

    withOptionsOpen(ann, [](TFrmOptions& options) {
        // What was not applied is not shown again.
        EXPECT_TRUE(options.ChkHistory->isChecked());
        EXPECT_EQ(options.SpnHistoryDays->value(), 365);
        options.ChkHistory->setChecked(false);
        options.SpnHistoryDays->setValue(30);
        options.SpnHistoryMegabytes->setValue(5);
        options.CmdOk->click();
    });
    // A new object again, created after OK, to see the values as a later start would.
    const history::HistorySettings written(settingsFile());
    EXPECT_FALSE(written.keepHistory());
    EXPECT_EQ(written.keepDays(), 30);
    EXPECT_EQ(written.maxMegabytes(), 5);
    // Applied at once, and none of it in the machine-wide file.
    EXPECT_EQ(ann.app().core().history().store(), nullptr);
    QFile ini(machineWide);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray iniText = ini.readAll();
    // Two words lack their first letter so that they match with a capital or a small one, such as
    // "History" and "history".
    for (const char* word : {"keep", "days", "egabytes", "istory"})
        EXPECT_FALSE(iniText.contains(word)) << word;
}

TEST_F(KeptHistory, ClearHistoryAsksFirstAndDeletesEveryLineOnlyOnYes)
{
    talk();
    // Counts through a reader of its own, so it sees only what has reached the file. Flush before
    // calling it; talk() has done so for the first count.
    const auto keptLines = [this] {
        history::HistoryReader reader(historyFile());
        return reader.search(history::HistoryQuery{}).size();
    };
    ASSERT_EQ(keptLines(), 4);
    ann.main().History1->trigger();
    HistoryWindow& window = answered();
    QTest::keyClick(window.TxtSearch, Qt::Key_Return);
    answered();
    // The newest line's day: the board's one line.
    ASSERT_EQ(window.LstDay->count(), 1);
    struct Case {
        const char* answer;
        bool yes;
        qsizetype linesLeft;
    };
    // "No" has to come first, as it needs the four lines still there to prove that they survive.
    for (const Case& c : {Case{"no", false, 4}, Case{"yes", true, 0}}) {
        SCOPED_TRACE(c.answer);
        // Emptied each round, so that the one box counted below belongs to this round.
        ann.dialogs.boxes.clear();
        // The answer must be waiting before the button is clicked, because the question is asked
        // during the click.
        ann.dialogs.questionAnswers.enqueue(c.yes);
        withOptionsOpen(ann, [](TFrmOptions& options) {
            options.PageControl1->setCurrentWidget(options.TabSheet5);
            options.CmdClearHistory->click();
            // Cancel closes the dialog but takes nothing back: clearing happens on the button and
            // does not wait for OK.
            options.CmdCancel->click();
        });
        ASSERT_EQ(ann.dialogs.boxes.size(), 1);
        EXPECT_EQ(ann.dialogs.boxes[0].kind, ScriptedDialogs::BoxKind::Question);
        EXPECT_EQ(ann.dialogs.boxes[0].caption, "Clear history");
        flush();
        EXPECT_EQ(keptLines(), c.linesLeft);
        // The History window shows what is left, its day included.
        EXPECT_TRUE(waitUntil([&] { return window.LstHits->count() == c.linesLeft; }));
        // Read after the wait on the lines found. After "no" the opened day keeps its one line,
        // after "yes" it is empty.
        EXPECT_EQ(window.LstDay->count(), c.yes ? 0 : 1);
    }
    // The file is still a history, and keeps what comes next.
    bob.app().core().ncq1->SendPublic(QStringLiteral("after the clearing"));
    // bob's line has to reach ann before the flush, or there would be nothing yet to write.
    settle(hub);
    flush();
    // Exactly the new line: the four old ones have not come back, and clearing has not turned the
    // history off.
    EXPECT_EQ(keptLines(), 1);
}
