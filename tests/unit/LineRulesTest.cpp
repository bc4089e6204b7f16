// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"

#include "core/LineRules.h"
#include "core/TextBounds.h"
#include "core/TranscriptLines.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

using namespace tolvex;
using Action = LineOutcome::Action;

namespace {

const QString Ann = QStringLiteral("ann");

// The transcript is compared whole, so wording and order both count. This notice differs from
// PublicStop only in its third line.
const QStringList ChatStop = {QStringLiteral("*** REPEAT FLOOD PROTECTION ***"),
                              QStringLiteral("*** THAT WAS NOT TO SMART, WAS IT?"),
                              QStringLiteral("*** Halted 30 Seconds")};
const QStringList PublicStop = {QStringLiteral("*** REPEAT FLOOD PROTECTION ***"),
                                QStringLiteral("*** THAT WAS NOT TO SMART, WAS IT?"),
                                QStringLiteral("*** Halted for 2 minutes.")};

// Lets a failed check print a word instead of a bare number. An action added to the enum needs a
// case here: two actions without one would both read "?" and compare equal.
const char* nameOf(Action action)
{
    switch (action) {
    case Action::Ignore:
        return "Ignore";
    case Action::ClearTranscript:
        return "ClearTranscript";
    case Action::ChooseFont:
        return "ChooseFont";
    case Action::SendMsgCommand:
        return "SendMsgCommand";
    case Action::FloodStop:
        return "FloodStop";
    case Action::SendPrivate:
        return "SendPrivate";
    case Action::SendPublic:
        return "SendPublic";
    case Action::Unreachable:
        return "Unreachable";
    }
    return "?";
}

/// One line typed by ann and what her window must do with it: the action, the
/// lines that appear in her transcript, and what goes out on the wire (the line
/// for an ordinary message, the private-message datagram's clear text for a
/// "/msg"; nothing otherwise).
struct Step {
    QString line;
    Action action;
    QStringList transcript;
    QString sent;
};

// A null QString equals an empty one in Qt, so the defaults here match an empty transcript and an
// empty result from sentBy().
Step ignored()
{
    return {QString(), Action::Ignore, {}, {}};
}
Step cleared(const QString& line)
{
    return {line, Action::ClearTranscript, {}, {}};
}
Step fontChosen(const QString& line)
{
    return {line, Action::ChooseFont, {}, {}};
}
// The nickname prefix belongs to the transcript only: for "a" the window shows "<ann> a" while the
// bare "a" is sent.
Step sentPrivately(const QString& line)
{
    return {line, Action::SendPrivate, {QStringLiteral("<ann> ") + line}, line};
}
// Unlike a private line, a public one is expected to add nothing to the transcript when it is
// sent.
Step sentPublicly(const QString& line)
{
    return {line, Action::SendPublic, {}, line};
}
// The notice takes the place of the echo, and the empty last field demands that the held line is
// not sent.
Step heldInChat(const QString& line)
{
    return {line, Action::FloodStop, ChatStop, {}};
}
Step heldOnBoard(const QString& line)
{
    return {line, Action::FloodStop, PublicStop, {}};
}
Step msgCommand(const QString& line, const QString& echo, const QString& datagram)
{
    return {line, Action::SendMsgCommand, {echo}, datagram};
}

std::vector<Step> times(int count, const Step& step)
{
    return std::vector<Step>(count, step);
}

// Takes the first list by value, so it can be extended and returned without touching the caller's.
// Calls nest: three steps, then times(4, ...) and one held line, make a script of eight.
std::vector<Step> then(std::vector<Step> steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Picks the field that holds the outgoing text for the action: the line for ordinary messages,
// rawText for a "/msg". Any other action counts as sending nothing, whatever its fields hold, so
// the action has to be checked as well, as play() does.
QString sentBy(const LineOutcome& outcome)
{
    switch (outcome.action) {
    case Action::SendPrivate:
    case Action::SendPublic:
        return outcome.line;
    case Action::SendMsgCommand:
        return outcome.rawText;
    default:
        return {};
    }
}

// The name becomes part of the GoogleTest test name, so it must be unique within its suite and
// made of ASCII letters, digits or underscores.
struct Script {
    const char* name;
    std::vector<Step> steps;
};

// Runs a whole script against one Rules object, because the flood test depends on the lines
// entered before. It is a template so that both rule classes can share it; each needs a default
// constructor and enter(line, nickname).
template <typename Rules> void play(const Script& script)
{
    Rules rules;
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const Step& step = script.steps[i];
        const LineOutcome outcome = rules.enter(step.line, Ann);
        // Lives until the end of the loop body, so it labels the three checks below with the
        // step's number, counted from 1. These don't stop the test, so one wrong step still lets
        // the later ones run.
        SCOPED_TRACE(testing::Message()
                     << "line " << i + 1 << " \"" << step.line.toStdString() << "\"");
        EXPECT_STREQ(nameOf(outcome.action), nameOf(step.action));
        EXPECT_EQ(outcome.transcript, step.transcript);
        EXPECT_EQ(sentBy(outcome), step.sent);
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Script.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Script& script, std::ostream* out)
{
    *out << script.name;
}

// Gives each script a readable test name, such as
// Scripts/ChatLines.DoWhatTheUserExpects/FontIsRecordedToo, in place of an index.
std::string scriptName(const testing::TestParamInfo<Script>& param)
{
    return param.param.name;
}

const QString A = QStringLiteral("a");
const QString B = QStringLiteral("b");
const QString Clear = QStringLiteral("/clear");

} // namespace

class ChatLines : public testing::TestWithParam<Script> {};

TEST_P(ChatLines, DoWhatTheUserExpects)
{
    play<ChatLineRules>(GetParam());
}

// A line is held when all five slots hold it, itself included. In a, a, /clear, a, a, a, a, a the
// command takes the third slot, and only the eighth line overwrites it, so four lines pass after
// the command and the fifth is held. Were "/clear" not recorded, the third would be held already.
// A stop leaves the slots full, so a further "a" is held too, until "b" takes a slot. Repeated
// "/clear" and "/msg" lines are recorded but still carried out.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ChatLines,
    testing::Values(
        Script{"EmptyLinesAreNeitherRecordedNorShown",
               {ignored(), sentPrivately(A), ignored(), sentPrivately(A), sentPrivately(A),
                ignored(), sentPrivately(A), ignored(), heldInChat(A)}},
        Script{"TheFifthIdenticalLineIsHeldBackAgainAndAgainUntilAnotherComes",
               then(times(4, sentPrivately(A)),
                    {heldInChat(A), heldInChat(A), sentPrivately(B), sentPrivately(A)})},
        Script{"LetterCaseCountsInTheFloodTest",
               then(times(4, sentPrivately(QStringLiteral("Hello"))),
                    {sentPrivately(QStringLiteral("hello"))})},
        Script{"ClearNeverStopsTheInput", times(7, cleared(Clear))},
        Script{"CommandsAreRecordedAndBreakARun",
               then({sentPrivately(A), sentPrivately(A), cleared(Clear)},
                    then(times(4, sentPrivately(A)), {heldInChat(A)}))},
        Script{"FontIsRecordedToo",
               then({sentPrivately(A), sentPrivately(A), fontChosen(QStringLiteral("/font"))},
                    then(times(4, sentPrivately(A)), {heldInChat(A)}))},
        Script{
            "MsgLinesAreNeverHeldBackButBreakARun",
            then(times(6, msgCommand(QStringLiteral("/msg bob hi"), QStringLiteral("*bob* -> hi"),
                                     QStringLiteral("privmsg://ann+bob: hi"))),
                 then(times(4, sentPrivately(A)), {heldInChat(A)}))},
        Script{"CommandsInAnyCaseOfAToZButOnlyAsTheWholeLine",
               {cleared(QStringLiteral("/Clear")), cleared(QStringLiteral("/CLEAR")),
                fontChosen(QStringLiteral("/FoNt")), sentPrivately(QStringLiteral(" /clear")),
                sentPrivately(QStringLiteral("/clear ")),
                sentPrivately(QStringLiteral("/clear all")),
                sentPrivately(QStringLiteral("/fonts")), sentPrivately(QStringLiteral("clear"))}},
        Script{"LettersBeyondAToZAreNotLowered",
               {sentPrivately(QStringLiteral("/CLÉAR")),
                sentPrivately(QStringLiteral("/m\u017fg bob hi"))}},
        Script{"MsgCommandsAreCutAndEchoedInThisWindow",
               {msgCommand(QStringLiteral("/MSG bob hi"), QStringLiteral("*bob* -> hi"),
                           QStringLiteral("privmsg://ann+bob: hi")),
                msgCommand(QStringLiteral("/msg bob see you"), QStringLiteral("*bob* -> see you"),
                           QStringLiteral("privmsg://ann+bob: see you")),
                msgCommand(QStringLiteral("/msg bob"), QStringLiteral("** ->bob"),
                           QStringLiteral("privmsg://ann+:bob")),
                msgCommand(QStringLiteral("/msg"), QStringLiteral("** ->"),
                           QStringLiteral("privmsg://ann+:")),
                msgCommand(QStringLiteral("/msgx bob hi"), QStringLiteral("** -> bob hi"),
                           QStringLiteral("privmsg://ann+: bob hi"))}}),
    scriptName);

class PublicLines : public testing::TestWithParam<Script> {};

TEST_P(PublicLines, DoWhatTheUserExpects)
{
    play<PublicLineRules>(GetParam());
}

// Here three equal slots make a stop, which also empties them, so the same line passes twice more
// before the next stop. In b, a, a, a the fourth line replaces "b" in the first slot and is held.
// Unlike in a conversation, a repeated "/msg" is held, and "/clear" and "/font" are sent as
// ordinary text. "/Clear" differs from "/clear" in case, so it breaks a run.
INSTANTIATE_TEST_SUITE_P(
    Scripts, PublicLines,
    testing::Values(
        Script{"TheThirdIdenticalLineIsHeldBackAndTheStopForgetsTheLines",
               {sentPublicly(A), sentPublicly(A), heldOnBoard(A), sentPublicly(A), sentPublicly(A),
                heldOnBoard(A)}},
        Script{"AStopForgetsTheLinesWhereverTheRingStands",
               {sentPublicly(B), sentPublicly(A), sentPublicly(A), heldOnBoard(A), sentPublicly(A),
                sentPublicly(A), heldOnBoard(A)}},
        Script{"EmptyLinesAreNeitherRecordedNorSent",
               {ignored(), sentPublicly(A), ignored(), sentPublicly(A), ignored(), heldOnBoard(A)}},
        Script{"LetterCaseCountsInTheFloodTest",
               {sentPublicly(QStringLiteral("Hi")), sentPublicly(QStringLiteral("Hi")),
                sentPublicly(QStringLiteral("hi")), sentPublicly(QStringLiteral("Hi"))}},
        Script{"AnotherLineEndsARun",
               {sentPublicly(A), sentPublicly(A), sentPublicly(B), sentPublicly(A), sentPublicly(A),
                heldOnBoard(A)}},
        Script{"MsgLinesAreHeldBackToo",
               {msgCommand(QStringLiteral("/msg bob hi"), QStringLiteral("*bob* -> hi"),
                           QStringLiteral("privmsg://ann+bob: hi")),
                msgCommand(QStringLiteral("/msg bob hi"), QStringLiteral("*bob* -> hi"),
                           QStringLiteral("privmsg://ann+bob: hi")),
                heldOnBoard(QStringLiteral("/msg bob hi"))}},
        Script{"MsgCommandsAreCutAsInAConversation",
               {msgCommand(QStringLiteral("/MSG bob hi"), QStringLiteral("*bob* -> hi"),
                           QStringLiteral("privmsg://ann+bob: hi")),
                msgCommand(QStringLiteral("/msg bob"), QStringLiteral("** ->bob"),
                           QStringLiteral("privmsg://ann+:bob")),
                msgCommand(QStringLiteral("/msg"), QStringLiteral("** ->"),
                           QStringLiteral("privmsg://ann+:"))}},
        Script{"ClearAndFontAreOrdinaryLinesHere",
               {sentPublicly(Clear), sentPublicly(QStringLiteral("/font")),
                sentPublicly(QStringLiteral("/Clear")), sentPublicly(Clear), sentPublicly(Clear),
                heldOnBoard(Clear)}}),
    scriptName);

// The slots form a ring. The table is one continuous session, each row building on the one before,
// and an empty line must change neither the slots nor the index.
TEST(ChatLineRules, RecordsEveryNonEmptyLineInTurnStartingAgainAfterTheFifth)
{
    // What the five slots hold, and which slot is next, after each line.
    struct Expected {
        QString line;
        std::array<QString, 5> lines;
        // Runs from 0 to 5. After the fifth line it stays at 5 and does not wrap at once; the
        // sixth line then goes into the first slot and leaves 1.
        int next;
    };
    // Commands are mixed in to show that they take slots like any other line.
    const QString l1 = QStringLiteral("one"), l2 = QStringLiteral("/clear"),
                  l3 = QStringLiteral("/msg bob hi"), l4 = QStringLiteral("/font"),
                  l5 = QStringLiteral("five"), l6 = QStringLiteral("six"),
                  l7 = QStringLiteral("seven");
    const std::vector<Expected> table = {
        {l1, {l1, {}, {}, {}, {}}, 1}, {{}, {l1, {}, {}, {}, {}}, 1}, {l2, {l1, l2, {}, {}, {}}, 2},
        {l3, {l1, l2, l3, {}, {}}, 3}, {l4, {l1, l2, l3, l4, {}}, 4}, {l5, {l1, l2, l3, l4, l5}, 5},
        {l6, {l6, l2, l3, l4, l5}, 1}, {{}, {l6, l2, l3, l4, l5}, 1}, {l7, {l6, l7, l3, l4, l5}, 2},
    };
    ChatLineRules rules;
    for (const Expected& expected : table) {
        rules.enter(expected.line, Ann);
        SCOPED_TRACE("after \"" + expected.line.toStdString() + "\"");
        EXPECT_EQ(rules.recent().RecentLines(), expected.lines);
        EXPECT_EQ(rules.recent().RecentCount(), expected.next);
    }
}

// The kept lines are what makes a sixth identical line stop again; the public rules empty their
// slots instead.
TEST(ChatLineRules, KeepsTheLinesAtAStop)
{
    ChatLineRules rules;
    for (int i = 0; i < 5; ++i)
        rules.enter(A, Ann);
    // The parentheses keep the preprocessor from splitting the macro argument at the commas inside
    // the array type and its braces.
    EXPECT_EQ(rules.recent().RecentLines(), (std::array<QString, 5>{A, A, A, A, A}));
    EXPECT_EQ(rules.recent().RecentCount(), 5);
}

TEST(ChatLineRules, SendsNothingToAPartnerWhoseNicknameWasCutAndKeepsTheLine)
{
    // The nickname is kept cut, so it names nobody: a line sent to it would
    // be lost without a word.
    const QString cut = keptNickname(QString(limits::NicknameLength + 1, u'x'));
    const QString longest = QString(limits::NicknameLength, u'x');
    // The rest of the test means something only if the two nicknames fall on different sides of
    // the bound, so it ends here if they don't.
    ASSERT_TRUE(isCutNickname(cut));
    ASSERT_FALSE(isCutNickname(longest));
    const QStringList why = {transcript::cannotReachCutNickname()};

    ChatLineRules rules;
    // Held back every time, never by the flood stop: nothing went.
    for (int i = 0; i < 6; ++i) {
        // Six rounds go one past the five equal lines that would stop an ordinary conversation, so
        // a flood stop taking precedence would show in the fifth and sixth.
        SCOPED_TRACE(i);
        const LineOutcome outcome = rules.enter(QStringLiteral("hello"), Ann, cut);
        EXPECT_STREQ(nameOf(outcome.action), "Unreachable");
        EXPECT_EQ(outcome.transcript, why);
        EXPECT_EQ(sentBy(outcome), QString());
    }
    // Commands still work, "/msg" to anybody included.
    EXPECT_STREQ(nameOf(rules.enter(QStringLiteral("/clear"), Ann, cut).action), "ClearTranscript");
    // Same rules object and same cut partner as above: the command names its own recipient, so the
    // partner's nickname must not block it.
    EXPECT_STREQ(nameOf(rules.enter(QStringLiteral("/msg bob hi"), Ann, cut).action),
                 "SendMsgCommand");
    // A nickname as long as the bound is a whole one.
    EXPECT_STREQ(nameOf(ChatLineRules().enter(QStringLiteral("hello"), Ann, longest).action),
                 "SendPrivate");
}

// Emptying the slots must not reset the index, so the next line is recorded where the ring stood
// when the stop came.
TEST(PublicLineRules, EmptiesEverySlotAtAStopButKeepsTheNextSlot)
{
    struct Case {
        std::vector<QString> lines;
        int next;
    };
    // With three slots, a, a, a leaves the index at 3. In b, a, a, a the fourth line wraps to the
    // first slot and leaves 1; in b, b, a, a, a the fifth goes into the second slot and leaves 2.
    const std::vector<Case> table = {
        {{A, A, A}, 3},
        {{B, A, A, A}, 1},
        {{B, B, A, A, A}, 2},
    };
    for (const Case& testCase : table) {
        PublicLineRules rules;
        // Overwritten by each line, so only the outcome of the last one is checked; it must be the
        // stop.
        LineOutcome last;
        for (const QString& line : testCase.lines)
            last = rules.enter(line, Ann);
        SCOPED_TRACE(testing::Message() << testCase.lines.size() << " lines");
        EXPECT_EQ(last.action, Action::FloodStop);
        // A value-initialized array holds three null strings, which compare equal to empty ones.
        EXPECT_EQ(rules.recent().RecentLines(), (std::array<QString, 3>{}));
        EXPECT_EQ(rules.recent().RecentCount(), testCase.next);
    }
}

struct SplitCase {
    const char* name;
    QString line;
    // No value means that the line is not a "/msg" command at all. That differs from a MsgCommand
    // with both parts empty, which "/msg" alone gives.
    std::optional<MsgCommand> command;
};

void PrintTo(const SplitCase& splitCase, std::ostream* out)
{
    *out << splitCase.name;
}

class MsgSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(MsgSplit, CutsNicknameAndText)
{
    const std::optional<MsgCommand> command = splitMsgCommand(GetParam().line);
    // Ends the test on a mismatch, so inside the branch below the expected command is known to
    // hold a value as well.
    ASSERT_EQ(command.has_value(), GetParam().command.has_value());
    if (command) {
        EXPECT_EQ(command->nick, GetParam().command->nick);
        EXPECT_EQ(command->text, GetParam().command->text);
    }
}

// The cut drops the four characters of "/msg" and one more, whatever it is, then splits at the
// first blank, which stays with the text. "/msg bob see you" leaves "bob see you", hence "bob" and
// " see you". Without a blank, all that is left is text. "/msgx bob hi" leaves " bob hi", whose
// blank comes first, so the nickname is empty. The emoji is two UTF-16 units in a QString, and
// both must go. The long s (U+017F) folds to "s" in Unicode, so the match may ignore case only for
// A to Z.
INSTANTIATE_TEST_SUITE_P(
    Lines, MsgSplit,
    testing::Values(SplitCase{"NickAndText", QStringLiteral("/msg bob see you"),
                              MsgCommand{QStringLiteral("bob"), QStringLiteral(" see you")}},
                    SplitCase{"UpperCaseCommand", QStringLiteral("/MSG bob hi"),
                              MsgCommand{QStringLiteral("bob"), QStringLiteral(" hi")}},
                    SplitCase{"NoBlankAfterTheNick", QStringLiteral("/msg bob"),
                              MsgCommand{QString(), QStringLiteral("bob")}},
                    SplitCase{"CommandAlone", QStringLiteral("/msg"), MsgCommand{}},
                    SplitCase{"CommandAndBlank", QStringLiteral("/msg "), MsgCommand{}},
                    SplitCase{"LongerCommandWord", QStringLiteral("/msgx bob hi"),
                              MsgCommand{QString(), QStringLiteral(" bob hi")}},
                    SplitCase{"TwoBlanksBeforeTheNick", QStringLiteral("/msg  bob hi"),
                              MsgCommand{QString(), QStringLiteral(" bob hi")}},
                    SplitCase{"TwoBlanksAfterTheNick", QStringLiteral("/msg bob  hi"),
                              MsgCommand{QStringLiteral("bob"), QStringLiteral("  hi")}},
                    SplitCase{"FifthCharacterDroppedWhateverItIs", QStringLiteral("/msg\tbob hi"),
                              MsgCommand{QStringLiteral("bob"), QStringLiteral(" hi")}},
                    SplitCase{"FifthCharacterDroppedWholeOutsideTheBasicPlane",
                              QStringLiteral("/msg\U0001F600bob hi"),
                              MsgCommand{QStringLiteral("bob"), QStringLiteral(" hi")}},
                    SplitCase{"TextKeepsSeparators", QStringLiteral("/msg bob a:b+c"),
                              MsgCommand{QStringLiteral("bob"), QStringLiteral(" a:b+c")}},
                    SplitCase{"TooShort", QStringLiteral("/ms"), std::nullopt},
                    SplitCase{"NoSlash", QStringLiteral("msg bob hi"), std::nullopt},
                    SplitCase{"LeadingBlank", QStringLiteral(" /msg bob hi"), std::nullopt},
                    SplitCase{"LongSIsNotS", QStringLiteral("/m\u017fg bob hi"), std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });
