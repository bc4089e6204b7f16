// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliArguments.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tolvex::cli;

namespace tolvex::cli {

// Checks the command line parser from raw argument bytes to its result, a UsageError or an
// Invocation. One table pairs faulty command lines with the exact message and a second pairs good
// ones with the whole Invocation; two plain tests then check the text a sending command puts on
// the wire and the help texts. The PrintTo functions and the name builder serve the test output
// only. googletest finds a PrintTo through the namespace of its argument, which is why the one for
// Invocation stands in tolvex::cli, and it prints an unset optional differently from one set to an
// empty value.
void PrintTo(const Invocation& i, std::ostream* out)
{
    *out << "{" << commandName(i.command).toStdString() << " help=" << i.helpTopic.toStdString()
         << " nick=" << (i.nick ? i.nick->toStdString() : "<none>")
         << " addressee=" << i.addressee.toStdString() << " text=" << i.text.toStdString()
         << " ms=" << (i.milliseconds ? std::to_string(*i.milliseconds) : "<none>")
         << " json=" << i.json << " away=" << i.away << " busy=" << i.busyText.toStdString()
         << " networks=" << i.networks.join(u'|').toStdString()
         << " with=" << (i.withPartner ? i.withPartner->toStdString() : "<none>")
         << " board=" << i.board << " search=" << i.search.toStdString()
         << " since=" << i.since.toString(Qt::ISODate).toStdString() << " limit=" << i.limit
         << " history=" << i.keepHistory << "}";
}

} // namespace tolvex::cli

namespace {

// Puts each argument in its own brackets, so that the boundaries show: say with an empty text
// prints as " [say] []", and say alone as " [say]". The bytes go out as they are, even where they
// are not valid UTF-8.
std::string shown(const QList<QByteArray>& arguments)
{
    std::string text;
    for (const QByteArray& argument : arguments)
        text += " [" + argument.toStdString() + "]";
    return text;
}

/// A table case's name: its arguments, an empty one as "empty".
std::string argumentsName(const QList<QByteArray>& arguments)
{
    // Each argument is followed by a blank, and the last blank is cut off at the end. The
    // arguments msg, "" and hi become "msg empty hi " and then "msg empty hi".
    QByteArray words;
    for (const QByteArray& argument : arguments)
        words += (argument.isEmpty() ? QByteArray("empty") : argument) + ' ';
    // qMin covers the case with no arguments, where there is no blank to cut: the size is 0, so
    // chopped(0) is called, as chopped must not be asked to remove more than the array holds.
    // googletest needs unique names within a suite, so two rows must not come out alike.
    return tolvex::test::testNameOf(words.chopped(qMin(words.size(), qsizetype(1))));
}

// A row belongs here only if parseArguments itself refuses it. A network that is not an address is
// no such fault: "not an address" is accepted in the table of good lines.
struct UsageCase {
    // Bytes rather than QString, since a row must be able to hold what is not valid UTF-8, such as
    // "\xff" for a nickname.
    QList<QByteArray> arguments;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << shown(c.arguments);
}

class WrongCommandLine : public ::testing::TestWithParam<UsageCase> {};

// The rows also fix which fault is reported first. An unknown command wins over --help, as in frob
// --help, and a value that is not UTF-8 wins over a clash of options, as in history --board --with
// "\xff". Options alone are no command, so --nick ann still lacks one. Changing the order of the
// parser's checks can therefore fail a row by giving a different message.
TEST_P(WrongCommandLine, IsRefusedWithOneLine)
{
    const UsageCase& c = GetParam();
    const auto result = parseArguments(c.arguments);
    // ASSERT ends the test here, because std::get would throw on a result of the other kind. The
    // expected message is printed because there is no actual one.
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
    const QString message = std::get<UsageError>(result).message;
    EXPECT_EQ(message, QString::fromUtf8(c.message));
    EXPECT_FALSE(message.contains(u'\n'));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WrongCommandLine, ::testing::Values(
    UsageCase{{}, "tolvex-cli: missing command (try 'tolvex-cli --help')"},
    UsageCase{{"--nick", "ann"}, "tolvex-cli: missing command (try 'tolvex-cli --help')"},
    UsageCase{{"frob"}, "tolvex-cli: unknown command 'frob' (try 'tolvex-cli --help')"},
    UsageCase{{"SAY", "hi"}, "tolvex-cli: unknown command 'SAY' (try 'tolvex-cli --help')"},
    UsageCase{{"frob", "--help"}, "tolvex-cli: unknown command 'frob' (try 'tolvex-cli --help')"},
    UsageCase{{"help", "frob"}, "tolvex-cli: unknown command 'frob' (try 'tolvex-cli --help')"},
    UsageCase{{"fr\nob\x01"}, "tolvex-cli: unknown command 'fr\\nob\\u{1}' (try 'tolvex-cli --help')"},
    UsageCase{{"say"}, "tolvex-cli: say: missing TEXT"},
    UsageCase{{"raw"}, "tolvex-cli: raw: missing TEXT"},
    UsageCase{{"msg"}, "tolvex-cli: msg: missing NICK"},
    UsageCase{{"msg", "bob"}, "tolvex-cli: msg: missing TEXT"},
    UsageCase{{"who", "now"}, "tolvex-cli: who takes no arguments, but got 'now'"},
    UsageCase{{"listen", "--json", "x"}, "tolvex-cli: listen takes no arguments, but got 'x'"},
    UsageCase{{"online", "ann"}, "tolvex-cli: online takes no arguments, but got 'ann'"},
    UsageCase{{"say", "--bogus", "hi"}, "tolvex-cli: unknown option '--bogus'"},
    UsageCase{{"say", "-5", "degrees"}, "tolvex-cli: unknown option '-5'"},
    UsageCase{{"say", "--json", "hi"}, "tolvex-cli: say does not take the option '--json'"},
    UsageCase{{"raw", "--seconds", "1", "x"}, "tolvex-cli: raw does not take the option '--seconds'"},
    UsageCase{{"who", "--away"}, "tolvex-cli: who does not take the option '--away'"},
    UsageCase{{"listen", "--busy", "x"}, "tolvex-cli: listen does not take the option '--busy'"},
    UsageCase{{"say", "hi", "--nick"}, "tolvex-cli: option '--nick' needs a value"},
    UsageCase{{"who", "--seconds"}, "tolvex-cli: option '--seconds' needs a value"},
    UsageCase{{"listen", "--json=yes"}, "tolvex-cli: option '--json' takes no value"},
    UsageCase{{"who", "--seconds", "abc"}, "tolvex-cli: --seconds needs a number of seconds such as 2 or 0.5, not 'abc'"},
    UsageCase{{"who", "--seconds=-1"}, "tolvex-cli: --seconds needs a number of seconds such as 2 or 0.5, not '-1'"},
    UsageCase{{"who", "--seconds", "1e3"}, "tolvex-cli: --seconds needs a number of seconds such as 2 or 0.5, not '1e3'"},
    UsageCase{{"who", "--seconds", ""}, "tolvex-cli: --seconds needs a number of seconds such as 2 or 0.5, not ''"},
    UsageCase{{"listen", "--seconds", "2000000"}, "tolvex-cli: --seconds needs a number of seconds such as 2 or 0.5, not '2000000'"},
    UsageCase{{"say", "--nick", "a:b", "hi"}, "tolvex-cli: --nick 'a:b': A nickname cannot hold \":\"."},
    UsageCase{{"online", "--nick=a+b"}, "tolvex-cli: --nick 'a+b': A nickname cannot hold \"+\"."},
    UsageCase{{"msg", "--nick", "ann+", "bob", "hi"}, "tolvex-cli: --nick 'ann+': A nickname cannot hold \"+\"."},
    UsageCase{{"say", "--nick", "", "hi"}, "tolvex-cli: --nick '': A nickname cannot be empty."},
    UsageCase{{"say", "--nick", "\xff", "hi"}, "tolvex-cli: the nickname is not valid UTF-8"},
    UsageCase{{"msg", "bob:x", "hi"}, "tolvex-cli: the addressee 'bob:x' holds ':', where peers would cut the message"},
    UsageCase{{"msg", "", "hi"}, "tolvex-cli: the addressee cannot be empty"},
    UsageCase{{"say", "caf\xe9"}, "tolvex-cli: say: TEXT is not valid UTF-8 (raw sends any bytes unchanged)"},
    UsageCase{{"msg", "bob", "ok", "\xc3"}, "tolvex-cli: msg: TEXT is not valid UTF-8 (raw sends any bytes unchanged)"},
    UsageCase{{"online", "--busy", "\xff"}, "tolvex-cli: the busy text is not valid UTF-8"},
    UsageCase{{"doctor", "now"}, "tolvex-cli: doctor takes no arguments, but got 'now'"},
    UsageCase{{"--nick", "ann", "doctor"}, "tolvex-cli: doctor does not take the option '--nick'"},
    UsageCase{{"doctor", "--away"}, "tolvex-cli: doctor does not take the option '--away'"},
    UsageCase{{"listen", "--share", "/srv"}, "tolvex-cli: listen does not take the option '--share'"},
    UsageCase{{"online", "--share"}, "tolvex-cli: option '--share' needs a value"},
    UsageCase{{"online", "--share="}, "tolvex-cli: --share needs a folder"},
    UsageCase{{"online", "--port", "8080"}, "tolvex-cli: '--port' goes with --share"},
    UsageCase{{"online", "--index"}, "tolvex-cli: '--index' goes with --share"},
    UsageCase{{"online", "--share", "/srv", "--port", "http"}, "tolvex-cli: --port 'http' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--port", "65536"}, "tolvex-cli: --port '65536' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--port", "-1"}, "tolvex-cli: --port '-1' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--port", "+80"}, "tolvex-cli: --port '+80' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--port", " 80"}, "tolvex-cli: --port ' 80' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--port", "0"}, "tolvex-cli: --port '0' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--port="}, "tolvex-cli: --port '' is not a port number (a whole number from 1 to 65535, such as 8080)"},
    UsageCase{{"online", "--share", "/srv", "--index=yes"}, "tolvex-cli: option '--index' takes no value"},
    UsageCase{{"listen", "--network", "10.1.2.255"}, "tolvex-cli: listen does not take the option '--network'"},
    UsageCase{{"doctor", "--network=10.1.2.255"}, "tolvex-cli: doctor does not take the option '--network'"},
    UsageCase{{"who", "--network"}, "tolvex-cli: option '--network' needs a value"},
    UsageCase{{"say", "--network", "", "hi"}, "tolvex-cli: --network needs the broadcast address of a network, the address of a host or a host name"},
    UsageCase{{"say", "--network= , ", "hi"}, "tolvex-cli: --network needs the broadcast address of a network, the address of a host or a host name"},
    UsageCase{{"raw", "--network", "caf\xe9", "x"}, "tolvex-cli: --network is not valid UTF-8"},
    UsageCase{{"history", "bob"}, "tolvex-cli: history takes no arguments, but got 'bob'"},
    UsageCase{{"history", "--with", "bob", "--board"}, "tolvex-cli: --with and --board cannot go together"},
    UsageCase{{"history", "--with="}, "tolvex-cli: --with needs a nickname"},
    UsageCase{{"history", "--board", "--with", "\xff"}, "tolvex-cli: --with is not valid UTF-8"},
    UsageCase{{"history", "--search", "caf\xe9"}, "tolvex-cli: --search is not valid UTF-8"},
    UsageCase{{"history", "--since", "yesterday"}, "tolvex-cli: --since needs a date such as 2026-12-17 or \"2026-12-17 09:30\", not 'yesterday'"},
    UsageCase{{"history", "--since", "2026-02-30"}, "tolvex-cli: --since needs a date such as 2026-12-17 or \"2026-12-17 09:30\", not '2026-02-30'"},
    UsageCase{{"history", "--limit", "0"}, "tolvex-cli: --limit needs a number of lines from 1 to 1000000, not '0'"},
    UsageCase{{"history", "--limit", "ten"}, "tolvex-cli: --limit needs a number of lines from 1 to 1000000, not 'ten'"},
    UsageCase{{"history", "--limit", "1000001"}, "tolvex-cli: --limit needs a number of lines from 1 to 1000000, not '1000001'"},
    UsageCase{{"history", "--nick", "ann"}, "tolvex-cli: history does not take the option '--nick'"},
    UsageCase{{"history", "--history"}, "tolvex-cli: history does not take the option '--history'"},
    UsageCase{{"listen", "--history"}, "tolvex-cli: listen does not take the option '--history'"},
    UsageCase{{"online", "--board"}, "tolvex-cli: online does not take the option '--board'"},
    UsageCase{{"who", "--search", "x"}, "tolvex-cli: who does not take the option '--search'"}
), tolvex::test::NamedWith([](const UsageCase& c) { return argumentsName(c.arguments); }));
// clang-format on

struct ParseCase {
    QList<QByteArray> arguments;
    // Holds the result in full. A field that the row does not set is expected at its default, so a
    // parser that fills in something unasked fails the row.
    Invocation expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << shown(c.arguments);
}

// Builds an expected Invocation from the defaults, so that a row names only what its arguments
// change. For who --seconds 0.5 the row sets milliseconds to 0.5 * 1000 = 500 and leaves the rest
// alone.
Invocation make(Command command, std::function<void(Invocation&)> adjust = {})
{
    Invocation invocation;
    invocation.command = command;
    // Rows such as who or --help pass no adjustment, and calling an empty std::function would
    // throw.
    if (adjust)
        adjust(invocation);
    return invocation;
}

class RightCommandLine : public ::testing::TestWithParam<ParseCase> {};

// The rows hold the reading rules. Words of a text are joined by one blank, "--" ends the options,
// so that say -- -5 --nick gives the text "-5 --nick", and a lone "-" is text. A repeated --nick
// keeps the last value: a and then b gives b. Help wins over a bad value, as in online --seconds x
// --help, and over --version. Seconds become milliseconds, 1.25 giving 1250, and 0 is a set value,
// not an absent one.
TEST_P(RightCommandLine, IsReadAsMeant)
{
    const ParseCase& c = GetParam();
    const auto result = parseArguments(c.arguments);
    // The streamed message is evaluated only if the assertion fails, so std::get for a UsageError
    // is not reached after a successful parse.
    ASSERT_TRUE(std::holds_alternative<Invocation>(result))
        << std::get<UsageError>(result).message.toStdString();
    EXPECT_EQ(std::get<Invocation>(result), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RightCommandLine, ::testing::Values(
    ParseCase{{"say", "hello"}, make(Command::Say, [](auto& i) { i.text = "hello"; })},
    ParseCase{{"say", "backup", "of", "alpha", "done"}, make(Command::Say, [](auto& i) { i.text = "backup of alpha done"; })},
    ParseCase{{"say", ""}, make(Command::Say, [](auto& i) { i.text = ""; })},
    ParseCase{{"say", "-"}, make(Command::Say, [](auto& i) { i.text = "-"; })},
    ParseCase{{"say", "--", "-5", "--nick"}, make(Command::Say, [](auto& i) { i.text = "-5 --nick"; })},
    ParseCase{{"--nick", "ann", "say", "hi"}, make(Command::Say, [](auto& i) { i.nick = "ann"; i.text = "hi"; })},
    ParseCase{{"say", "hi", "--nick=Ann Lee"}, make(Command::Say, [](auto& i) { i.nick = "Ann Lee"; i.text = "hi"; })},
    ParseCase{{"say", "--nick", "a", "--nick", "b", "x"}, make(Command::Say, [](auto& i) { i.nick = "b"; i.text = "x"; })},
    ParseCase{{"say", "Grüße, 東京"}, make(Command::Say, [](auto& i) { i.text = "Grüße, 東京"; })},
    ParseCase{{"msg", "Bob", "a+b: c"}, make(Command::Msg, [](auto& i) { i.addressee = "Bob"; i.text = "a+b: c"; })},
    ParseCase{{"msg", "a+b", "x"}, make(Command::Msg, [](auto& i) { i.addressee = "a+b"; i.text = "x"; })},
    ParseCase{{"raw", "caf\xe9\x01"}, make(Command::Raw, [](auto& i) { i.text = "caf\xe9\x01"; })},
    ParseCase{{"raw", "public://ann:x", "y"}, make(Command::Raw, [](auto& i) { i.text = "public://ann:x y"; })},
    ParseCase{{"who"}, make(Command::Who)},
    ParseCase{{"who", "--seconds", "0.5"}, make(Command::Who, [](auto& i) { i.milliseconds = 500; })},
    ParseCase{{"who", "--seconds=3"}, make(Command::Who, [](auto& i) { i.milliseconds = 3000; })},
    ParseCase{{"listen"}, make(Command::Listen)},
    ParseCase{{"listen", "--json", "--seconds", "0"}, make(Command::Listen, [](auto& i) { i.json = true; i.milliseconds = 0; })},
    ParseCase{{"online", "--away", "--busy", "brb: lunch", "--seconds", "1.25"}, make(Command::Online, [](auto& i) { i.away = true; i.busyText = "brb: lunch"; i.milliseconds = 1250; })},
    ParseCase{{"online", "--busy="}, make(Command::Online, [](auto& i) { i.busyText = ""; })},
    ParseCase{{"online", "--share", "/srv/share"}, make(Command::Online, [](auto& i) { i.shareFolder = "/srv/share"; })},
    ParseCase{{"online", "--port=8080", "--index", "--share=caf\xc3\xa9 d"}, make(Command::Online, [](auto& i) { i.shareFolder = "café d"; i.webPort = "8080"; i.writeIndex = true; })},
    ParseCase{{"online", "--share", "s", "--port", "1"}, make(Command::Online, [](auto& i) { i.shareFolder = "s"; i.webPort = "1"; })},
    ParseCase{{"online", "--share", "s", "--port", "65535"}, make(Command::Online, [](auto& i) { i.shareFolder = "s"; i.webPort = "65535"; })},
    ParseCase{{"--help"}, make(Command::Help)},
    ParseCase{{"-h"}, make(Command::Help)},
    ParseCase{{"help"}, make(Command::Help)},
    ParseCase{{"help", "who"}, make(Command::Help, [](auto& i) { i.helpTopic = "who"; })},
    ParseCase{{"say", "--help"}, make(Command::Help, [](auto& i) { i.helpTopic = "say"; })},
    ParseCase{{"msg", "-h"}, make(Command::Help, [](auto& i) { i.helpTopic = "msg"; })},
    ParseCase{{"online", "--seconds", "x", "--help"}, make(Command::Help, [](auto& i) { i.helpTopic = "online"; })},
    ParseCase{{"doctor"}, make(Command::Doctor)},
    ParseCase{{"doctor", "--json", "--seconds", "0.5"}, make(Command::Doctor, [](auto& i) { i.json = true; i.milliseconds = 500; })},
    ParseCase{{"help", "doctor"}, make(Command::Help, [](auto& i) { i.helpTopic = "doctor"; })},
    ParseCase{{"--version"}, make(Command::Version)},
    ParseCase{{"who", "--version"}, make(Command::Version)},
    ParseCase{{"--version", "--help"}, make(Command::Help)},
    // Every --network adds to the list; commas separate several, as in the
    // settings file. What they hold is judged later, with the host's networks.
    ParseCase{{"--network", "10.1.2.255", "say", "--network= files.example,10.1.3.255 ", "hi"}, make(Command::Say, [](auto& i) { i.networks = {"10.1.2.255", "files.example", "10.1.3.255"}; i.text = "hi"; })},
    ParseCase{{"msg", "bob", "--network", "10.1.2.7", "hi"}, make(Command::Msg, [](auto& i) { i.networks = {"10.1.2.7"}; i.addressee = "bob"; i.text = "hi"; })},
    ParseCase{{"raw", "--network", "10.1.2.255", "probe://"}, make(Command::Raw, [](auto& i) { i.networks = {"10.1.2.255"}; i.text = "probe://"; })},
    ParseCase{{"who", "--network", "bücher.example"}, make(Command::Who, [](auto& i) { i.networks = {"bücher.example"}; })},
    ParseCase{{"online", "--network", "not an address", "--network", "10.1.2.255"}, make(Command::Online, [](auto& i) { i.networks = {"not an address", "10.1.2.255"}; })},
    ParseCase{{"online", "--history", "--away"}, make(Command::Online, [](auto& i) { i.keepHistory = true; i.away = true; })},
    ParseCase{{"history"}, make(Command::History)},
    ParseCase{{"history", "--with", "Zoë", "--search", "coffee mach*", "--limit", "5", "--json"}, make(Command::History, [](auto& i) { i.withPartner = "Zoë"; i.search = "coffee mach*"; i.limit = 5; i.json = true; })},
    ParseCase{{"history", "--board", "--since", "2026-12-17"}, make(Command::History, [](auto& i) { i.board = true; i.since = QDateTime(QDate(2026, 12, 17), QTime(0, 0)); })},
    ParseCase{{"history", "--since=2026-12-17 09:30"}, make(Command::History, [](auto& i) { i.since = QDateTime(QDate(2026, 12, 17), QTime(9, 30)); })},
    ParseCase{{"history", "--since", "2026-12-17T09:30:15", "--limit=1000000"}, make(Command::History, [](auto& i) { i.since = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15)); i.limit = 1000000; })},
    ParseCase{{"help", "history"}, make(Command::Help, [](auto& i) { i.helpTopic = "history"; })}
), tolvex::test::NamedWith([](const ParseCase& c) { return argumentsName(c.arguments); }));
// clang-format on

TEST(ClearText, IsWhatEachSendingCommandPutsOnTheWire)
{
    struct Case {
        QList<QByteArray> arguments;
        // Bytes, so that the encoding is compared too: the text "Grüße" has five characters and
        // must come out as seven bytes of UTF-8.
        QByteArray clearText;
    };
    const Case cases[] = {
        {{"say", "hi"}, "public://ann:hi"},
        {{"say", "a+b: c:d"}, "public://ann:a+b: c:d"},
        {{"say", "Grüße"}, "public://ann:Grüße"},
        {{"msg", "bob", "see you: at 5"}, "privmsg://ann+bob:see you: at 5"},
        {{"msg", "Bob", "Жанна"}, "privmsg://ann+Bob:Жанна"},
        {{"raw", "caf\xe9"}, "caf\xe9"},
        {{"raw", ""}, ""},
    };
    // The cases share one test, so a failed ASSERT ends the loop and leaves the later cases unrun,
    // while a failed EXPECT goes on to the next.
    for (const Case& c : cases) {
        const auto result = parseArguments(c.arguments);
        ASSERT_TRUE(std::holds_alternative<Invocation>(result)) << c.clearText.toStdString();
        // No case gives --nick, so the Invocation carries no nickname and the sender's own comes
        // in as the second argument.
        EXPECT_EQ(clearTextOf(std::get<Invocation>(result), QStringLiteral("ann")), c.clearText);
    }
}

TEST(Help, ExistsForEveryCommandAndTheOverviewNamesThemAll)
{
    const QString overview = helpText(QString());
    EXPECT_TRUE(overview.startsWith(u"Usage: tolvex-cli"));
    // The list is written by hand and leaves out Help and Version. A command added to the enum is
    // not checked until it is added here too.
    for (Command command : {Command::Say, Command::Msg, Command::Raw, Command::Who, Command::Listen,
                            Command::Online, Command::Doctor, Command::History}) {
        const QString name = commandName(command);
        // Two blanks before the name and one after it look for an indented entry, so for who the
        // overview must contain "  who ". A name in running text, with a single blank before it,
        // is not enough.
        EXPECT_TRUE(overview.contains(QStringLiteral("  ") + name + u' ')) << name.toStdString();
        const QString text = helpText(name);
        EXPECT_TRUE(text.startsWith(u"Usage: tolvex-cli")) << name.toStdString();
        // A usage line may end with the command's name, so a line break counts as well as a blank.
        // The characters on both sides keep the name from matching inside a longer word.
        EXPECT_TRUE(text.contains(u' ' + name + u' ') || text.contains(u' ' + name + u'\n'))
            << name.toStdString();
        // Catches a helpText that falls back to the overview for a name it does not know. The two
        // checks before would let that pass, since the overview also begins with the usage line,
        // and its entry "  who " contains " who ".
        EXPECT_NE(text, overview) << name.toStdString();
    }
}

} // namespace
