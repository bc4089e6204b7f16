// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliArguments.h"

#include "CliFormat.h"
#include "common/NicknameCheck.h"
#include "common/PortNumber.h"
#include "common/TextCodec.h"
#include "messaging/OtherNetworks.h"
#include "settings/SettingsKeys.h"
#include "messaging/WireFormat.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace tolvex::cli {

namespace {

// The arguments are read by hand rather than with QCommandLineParser: that one
// takes QStrings, and `raw` has to send the bytes of its argument unchanged
// even when they are not UTF-8.

struct CommandInfo {
    // The enumerator that the rest of the parser works with once findCommand has matched the word.
    // Command::Version has no row, since it is reached through "--version" rather than as a word.
    Command command;
    // Spelled as the user types it. The same string goes back out through commandName into error
    // messages and serves as the topic that helpText compares against, so renaming a command here
    // means changing helpText too.
    const char* name;
};

// The count has to match the rows. One row too many does not compile, but one too few does, and
// leaves a zeroed entry with a null name at the end.
constexpr std::array<CommandInfo, 9> Commands{{
    {Command::Help, "help"},
    {Command::Say, "say"},
    {Command::Msg, "msg"},
    {Command::Raw, "raw"},
    {Command::Who, "who"},
    {Command::Listen, "listen"},
    {Command::Online, "online"},
    {Command::Doctor, "doctor"},
    {Command::History, "history"},
}};

// A new option needs a value here, a row in Options, a case in appliesTo and a case in the switch
// of parseArguments. Both switches go without a default, so a compiler that warns about unhandled
// enumerators points at the forgotten place.
enum class Option {
    Nick,
    Seconds,
    Json,
    Away,
    Busy,
    Share,
    Port,
    Index,
    Network,
    With,
    Board,
    Search,
    Since,
    Limit,
    History,
};

// One row of the option table. parseArguments keeps pointers to these rows while it works, which
// is possible because the table lives as long as the program.
struct OptionInfo {
    Option option;
    // The full spelling with its dashes, compared whole by findOption. A shortened form such as
    // "--sec" is therefore an unknown option.
    const char* name;
    // Decides how parseArguments reads what follows: true takes the part after "=" or else the
    // next argument, false refuses an "=" altogether.
    bool takesValue;
};

// Looked up by searching, not by index, so the order of the rows is free and need not follow the
// enum.
constexpr std::array<OptionInfo, 15> Options{{
    {Option::Nick, "--nick", true},
    {Option::Seconds, "--seconds", true},
    {Option::Json, "--json", false},
    {Option::Away, "--away", false},
    {Option::Busy, "--busy", true},
    {Option::Share, "--share", true},
    {Option::Port, "--port", true},
    {Option::Index, "--index", false},
    {Option::Network, "--network", true},
    {Option::With, "--with", true},
    {Option::Board, "--board", false},
    {Option::Search, "--search", true},
    {Option::Since, "--since", true},
    {Option::Limit, "--limit", true},
    {Option::History, "--history", false},
}};

// Longest wait we accept, so that milliseconds stay well inside an int.
constexpr double MaxSeconds = 1'000'000;

// Builds each refusal of the command line with the program's name in front. Callers return the
// result at once, so the user sees the first mistake found and not a list of them.
UsageError usage(const QString& message)
{
    return UsageError{QStringLiteral("tolvex-cli: ") + message};
}

// An argument quoted for an error message: escaped, so the message stays on
// one line whatever bytes the argument holds.
QString shown(const QByteArray& argument)
{
    // The argument is decoded leniently here and not with decodeUtf8, because this text also
    // reports arguments that were refused for not being UTF-8.
    return u'\'' + escapeText(decodeText(argument)) + u'\'';
}

// Strict decoding for everything that becomes text: the result is either the whole text or
// nothing, never a text with replacement characters in it. An empty argument decodes to an empty
// string, which is a success, so callers that need content test for that themselves.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call. A lone byte C3, the first half of "ä", is thus refused. ConvertInitialBom
    // keeps a leading byte order mark as a character instead of dropping it silently.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    // The decoding happens when the result is turned into a QString, so hasError() has an answer
    // only after this line. Holding the result in an auto variable would postpone the work past
    // the check.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// Matches the whole word, letter case included: "say" is found, "Say" is not. Nothing found is
// left to the caller to report, since it knows whether the word was a command or a help topic.
std::optional<Command> findCommand(const QByteArray& word)
{
    for (const CommandInfo& info : Commands) {
        if (word == info.name)
            return info.command;
    }
    return std::nullopt;
}

// Expects the name without its value, so parseArguments cuts "--seconds=2" at the "=" first.
// Returns null for an unknown name.
const OptionInfo* findOption(const QByteArray& name)
{
    for (const OptionInfo& info : Options) {
        if (name == info.name)
            return &info;
    }
    return nullptr;
}

// The one place that says which command takes which option. parseArguments asks it for each given
// option before reading the value, so an option that does not belong is refused even when its
// value is fine.
bool appliesTo(Option option, Command command)
{
    switch (option) {
    // This case lists the commands that are left out, whereas the others list those that are let
    // in. A newly added command therefore accepts --nick unless it is named here, and refuses the
    // other options until it is added to them.
    case Option::Nick:
        // doctor checks the nickname of the settings, the one peers see;
        // history sends nothing.
        return command != Command::Doctor && command != Command::History;
    case Option::Seconds:
        return command == Command::Who || command == Command::Listen ||
               command == Command::Online || command == Command::Doctor;
    case Option::Json:
        return command == Command::Listen || command == Command::Online ||
               command == Command::Doctor || command == Command::History;
    case Option::With:
    case Option::Board:
    case Option::Search:
    case Option::Since:
    case Option::Limit:
        return command == Command::History;
    case Option::History:
        return command == Command::Online;
    // These describe a peer that stays on the network. That --port and --index also need --share
    // depends on the other options given, so parseArguments checks it after reading them all.
    case Option::Away:
    case Option::Busy:
    case Option::Share:
    case Option::Port:
    case Option::Index:
        return command == Command::Online;
    case Option::Network:
        // Every command that sends; doctor checks the settings file's list.
        return command == Command::Say || command == Command::Msg || command == Command::Raw ||
               command == Command::Who || command == Command::Online;
    }
    // Not reached for a named option, as each case returns. It gives the function a value on every
    // path.
    return false;
}

// Turns seconds into whole milliseconds: "2" gives 2000 and "0.5" gives 500. Zero is accepted.
// Nothing is returned for malformed or too large values, and the caller words the refusal.
std::optional<int> parseSeconds(const QByteArray& value)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    // Latin-1 turns each byte into one character and cannot fail, so bytes that are not ASCII
    // simply miss the pattern.
    const QString text = QString::fromLatin1(value);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double seconds = text.toDouble();
    // Has to come before the conversion to int. At the limit, 1,000,000 seconds make 1,000,000,000
    // milliseconds, still below the 2,147,483,647 that a 32-bit int holds.
    if (seconds > MaxSeconds)
        return std::nullopt;
    return qRound(seconds * 1000);
}

// A day, or a moment of it, in local time: "2026-12-17", "2026-12-17 09:30"
// or "2026-12-17T09:30:15".
QDateTime parseSince(const QByteArray& value)
{
    // Blanks around the value are dropped, which matters because the formats below have to match
    // the whole text.
    const QString text = QString::fromLatin1(value).trimmed();
    // The ISO reading of a day would take the day of a moment as well.
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A day without a time means its first moment, so lines from that whole day are included.
    // startOfDay() also copes with time zones where a clock change skips midnight.
    if (day.isValid())
        return day.startOfDay();
    // Each format must fit the text from end to end, so "09:30:15" is not taken by the format
    // without seconds and the order of the four does not matter.
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
          QStringLiteral("yyyy-MM-ddTHH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime moment = QDateTime::fromString(text, format);
        if (moment.isValid())
            return moment;
    }
    // An invalid QDateTime stands for "not a date", for example for "2026-13-01". The caller has
    // to test isValid() before using the value.
    return {};
}

// The own nickname follows the desktop program's rule, refusals worded alike.
// It goes out as given: blanks stay, since only the options dialog's typing
// turns them into "_".
std::optional<UsageError> checkOwnNick(const QByteArray& bytes, QString& nick)
{
    // The order of the checks matters: the nickname rule works on characters, so the bytes have to
    // be known to be UTF-8 first.
    const auto decoded = decodeUtf8(bytes);
    if (!decoded)
        return usage(QStringLiteral("the nickname is not valid UTF-8"));
    const NicknameVerdict verdict = checkNickname(*decoded);
    if (verdict.refusal) {
        // A nickname too long to announce is too long to repeat on one line.
        const QString which = *verdict.refusal == NicknameRefusal::TooLong
                                  ? QStringLiteral("--nick")
                                  : QStringLiteral("--nick ") + shown(bytes);
        // The message names the option, then the argument, then the reason, as in "tolvex-cli:
        // --nick 'a:b': ...". With a nickname that is too long, the quoted argument is left out.
        return usage(which + QStringLiteral(": ") +
                     nicknameRefusalText(*verdict.refusal, verdict.nickname));
    }
    // Written only once every check has passed, so after a refusal the caller's variable is
    // unchanged.
    nick = *decoded;
    return std::nullopt;
}

// Peers cut a private message at the first ":", so an addressee holding one
// would arrive cut in two; the first "+" is already behind the sender.
std::optional<UsageError> checkAddressee(const QByteArray& bytes, QString& addressee)
{
    // Returns nothing when the addressee is good and the refusal otherwise, the reverse of
    // decodeUtf8. Callers write "if (auto error = ...)" to pass the refusal on.
    const auto decoded = decodeUtf8(bytes);
    if (!decoded)
        return usage(QStringLiteral("the addressee is not valid UTF-8"));
    if (decoded->isEmpty())
        return usage(QStringLiteral("the addressee cannot be empty"));
    if (decoded->contains(u':')) {
        return usage(QStringLiteral("the addressee ") + shown(bytes) +
                     QStringLiteral(" holds ':', where peers would cut the message"));
    }
    addressee = *decoded;
    return std::nullopt;
}

// Undoes the shell's splitting, with one blank between words: "see", "you" becomes "see you".
// Blanks inside a quoted word stay, and an empty word still gets its separator. It joins bytes,
// not decoded text, so that raw can pass on what is not UTF-8.
QByteArray joinWords(const QList<QByteArray>& words)
{
    QByteArray text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += words[i];
    }
    return text;
}

} // namespace

// The way back from the enumerator to the typed word. A command without a row, such as
// Command::Version, gives an empty string.
QString commandName(Command command)
{
    for (const CommandInfo& info : Commands) {
        if (info.command == command)
            return QString::fromLatin1(info.name);
    }
    return {};
}

// Works in two passes. The first sorts the arguments into words and options without judging
// whether they fit together, since options may stand before the command, as in "--nick ann say
// hi". The second knows the command, reads the option values and then the remaining words. The
// first mistake ends the parsing with a UsageError, so a returned Invocation has passed every
// check.
std::variant<Invocation, UsageError> parseArguments(const QList<QByteArray>& arguments)
{
    struct GivenOption {
        const OptionInfo* info;
        QByteArray value;
    };
    // Everything that is not an option, in the order given: first the command, then its arguments.
    QList<QByteArray> words;
    // Options in the order given, repeats included. In the second pass a repeated option replaces
    // the earlier value, except for --network, which adds to it.
    QList<GivenOption> given;
    bool help = false;
    bool version = false;
    // Set by the first "--". From then on everything is a word, so "say -- -5" sends "-5", and a
    // second "--" is itself text.
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        // A lone "-" counts as a word, so it can be sent as text without a "--" before it.
        if (optionsEnded || !argument.startsWith('-') || argument == "-") {
            words << argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only noted here, as the command it belongs to may still follow. An unknown option or a
        // missing value elsewhere on the line is therefore still refused, even beside --help.
        if (argument == "-h" || argument == "--help") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        // Only the first "=" separates: "--busy=a=b" gives the name "--busy" and the value "a=b".
        const qsizetype equals = argument.indexOf('=');
        const QByteArray name = equals < 0 ? argument : argument.left(equals);
        const OptionInfo* info = findOption(name);
        if (!info)
            return usage(QStringLiteral("unknown option ") + shown(argument));
        QByteArray value;
        // A value after "=" may be empty, so "--busy=" is a given but empty text. Without "=" the
        // next argument is taken whatever it looks like, a leading dash included: in "--busy
        // --json" the busy text is "--json". Stepping the index keeps that argument from being
        // read a second time.
        if (info->takesValue) {
            if (equals >= 0)
                value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return usage(QStringLiteral("option %1 needs a value").arg(shown(name)));
        } else if (equals >= 0) {
            // Refusing "--json=no" avoids switching on what the user meant to switch off.
            return usage(QStringLiteral("option %1 takes no value").arg(shown(name)));
        }
        given << GivenOption{info, value};
    }

    // Handled before the command is looked for, since "tolvex-cli --version" has none. When both
    // are given, help wins.
    if (version && !help) {
        Invocation invocation;
        invocation.command = Command::Version;
        return invocation;
    }
    // Without a command only a request for help makes sense. It returns an untouched Invocation,
    // so the default command of that type has to be help, with an empty topic for the general
    // text.
    if (words.isEmpty()) {
        if (help)
            return Invocation{};
        return usage(QStringLiteral("missing command (try 'tolvex-cli --help')"));
    }
    const auto command = findCommand(words.first());
    if (!command) {
        return usage(QStringLiteral("unknown command %1 (try 'tolvex-cli --help')")
                         .arg(shown(words.first())));
    }
    words.removeFirst();

    Invocation invocation;
    // "msg --help" and "help msg" both end with the topic "msg", while "help" alone leaves it
    // empty. This returns before the options are checked against the command, so "say --json
    // --help" shows help and does not complain about --json.
    if (help || *command == Command::Help) {
        if (*command == Command::Help && !words.isEmpty()) {
            const auto topic = findCommand(words.first());
            if (!topic) {
                return usage(QStringLiteral("unknown command %1 (try 'tolvex-cli --help')")
                                 .arg(shown(words.first())));
            }
            // Stored as the table's own spelling, which is what helpText compares with. Words
            // after the topic are ignored.
            invocation.helpTopic = commandName(*topic);
        } else if (*command != Command::Help) {
            invocation.helpTopic = commandName(*command);
        }
        return invocation;
    }
    invocation.command = *command;
    const QString name = commandName(*command);

    for (const GivenOption& option : given) {
        // Tested before the value is read, so the user first learns that the option does not
        // belong and not that its value is malformed.
        if (!appliesTo(option.info->option, *command)) {
            // Both texts go into a single arg() call. Chained calls would look for place markers
            // again in the text already inserted, which matters where user input is quoted.
            return usage(QStringLiteral("%1 does not take the option %2")
                             .arg(name, shown(option.info->name)));
        }
        switch (option.info->option) {
        case Option::Nick: {
            QString nick;
            if (auto error = checkOwnNick(option.value, nick))
                return *error;
            invocation.nick = nick;
            break;
        }
        // The field stays empty when the option is absent, which keeps "not given" apart from a
        // given 0.
        case Option::Seconds:
            invocation.milliseconds = parseSeconds(option.value);
            if (!invocation.milliseconds) {
                return usage(QStringLiteral("--seconds needs a number of seconds such as 2 or "
                                            "0.5, not %1")
                                 .arg(shown(option.value)));
            }
            break;
        case Option::Json:
            invocation.json = true;
            break;
        case Option::Away:
            invocation.away = true;
            break;
        // An empty text is allowed here, unlike the empty folder of --share or the empty nickname
        // of --with.
        case Option::Busy: {
            const auto busy = decodeUtf8(option.value);
            if (!busy)
                return usage(QStringLiteral("the busy text is not valid UTF-8"));
            invocation.busyText = *busy;
            break;
        }
        case Option::Share:
            if (option.value.isEmpty())
                return usage(QStringLiteral("--share needs a folder"));
            // A path is bytes on this system; Qt names files the same way.
            invocation.shareFolder = QFile::decodeName(option.value);
            break;
        case Option::Port: {
            // Bytes that are not digits are refused anyway; Latin-1 reads any.
            const QString port = QString::fromLatin1(option.value);
            // Used only as a check. The port is kept as the text the user typed, not as a number.
            if (!parsePortNumber(port))
                return usage(QStringLiteral("--port ") + notAPortNumberText(shown(option.value)));
            invocation.webPort = port;
            break;
        }
        case Option::Index:
            invocation.writeIndex = true;
            break;
        case Option::Network: {
            const auto network = decodeUtf8(option.value);
            if (!network)
                return usage(QStringLiteral("--network is not valid UTF-8"));
            // Several at once, separated by commas, as the settings file
            // lists them.
            const QStringList entries = splitNetworkList(*network);
            if (entries.isEmpty())
                return usage(QStringLiteral("--network needs the broadcast address of a network, "
                                            "the address of a host or a host name"));
            // Appended, not assigned, so "--network a,b --network c" asks for three entries.
            invocation.networks += entries;
            break;
        }
        // The partner is a search term and not a name to send under, so the nickname rule of
        // --nick is not applied. Being valid UTF-8 and not empty is enough.
        case Option::With: {
            const auto partner = decodeUtf8(option.value);
            if (!partner)
                return usage(QStringLiteral("--with is not valid UTF-8"));
            if (partner->isEmpty())
                return usage(QStringLiteral("--with needs a nickname"));
            invocation.withPartner = *partner;
            break;
        }
        case Option::Board:
            invocation.board = true;
            break;
        case Option::Search: {
            const auto searched = decodeUtf8(option.value);
            if (!searched)
                return usage(QStringLiteral("--search is not valid UTF-8"));
            invocation.search = *searched;
            break;
        }
        // The invalid value is stored before it is tested, which does no harm because the refusal
        // returns without the Invocation.
        case Option::Since:
            invocation.since = parseSince(option.value);
            if (!invocation.since.isValid()) {
                return usage(QStringLiteral("--since needs a date such as 2026-12-17 or "
                                            "\"2026-12-17 09:30\", not %1")
                                 .arg(shown(option.value)));
            }
            break;
        case Option::Limit: {
            bool number = false;
            // toInt() reports letters, an empty text and numbers too large for an int through the
            // flag and returns 0. The flag is tested first, then the range.
            const int limit = QString::fromLatin1(option.value).toInt(&number);
            if (!number || limit < 1 || limit > MostHistoryLines) {
                // The limit is filled in before the user's text. The other way round, a "%2"
                // inside the quoted argument would be taken for a place marker.
                return usage(QStringLiteral("--limit needs a number of lines from 1 to %1, not %2")
                                 .arg(MostHistoryLines)
                                 .arg(shown(option.value)));
            }
            invocation.limit = limit;
            break;
        }
        case Option::History:
            invocation.keepHistory = true;
            break;
        }
    }
    // Pairs of options can be judged only after the loop, because either may come first on the
    // command line.
    if (invocation.withPartner && invocation.board)
        return usage(QStringLiteral("--with and --board cannot go together"));
    if (!invocation.shareFolder) {
        // Goes through the given options again to name the one that lacks its --share, the first
        // in the user's order.
        for (const GivenOption& option : given) {
            if (option.info->option == Option::Port || option.info->option == Option::Index) {
                return usage(QStringLiteral("%1 goes with --share").arg(shown(option.info->name)));
            }
        }
    }

    switch (*command) {
    case Command::Msg: {
        if (words.isEmpty())
            return usage(QStringLiteral("msg: missing NICK"));
        // The addressee is taken off the list so that what remains is the text, read by the shared
        // code for say and raw below. "msg bob" therefore passes here and is refused there for
        // missing TEXT.
        if (auto error = checkAddressee(words.first(), invocation.addressee))
            return *error;
        words.removeFirst();
        [[fallthrough]];
    }
    case Command::Say:
    case Command::Raw:
        // Counts words, not characters: an empty argument, as in say "", is a word and gives an
        // empty text.
        if (words.isEmpty())
            return usage(name + QStringLiteral(": missing TEXT"));
        invocation.text = joinWords(words);
        // The joined bytes are checked but kept as bytes. clearTextOf decodes them again for say
        // and msg and relies on this check having passed.
        if (*command != Command::Raw && !decodeUtf8(invocation.text)) {
            return usage(name + QStringLiteral(": TEXT is not valid UTF-8 (raw sends any bytes "
                                               "unchanged)"));
        }
        break;
    case Command::Who:
    case Command::Listen:
    case Command::Online:
    case Command::Doctor:
    case Command::History:
        // Leftover words are refused rather than ignored, so that "who 5" does not pass for "who
        // --seconds 5".
        if (!words.isEmpty()) {
            return usage(QStringLiteral("%1 takes no arguments, but got %2")
                             .arg(name, shown(words.first())));
        }
        break;
    // Neither arrives here, since help and --version have returned earlier. The cases keep the
    // switch complete without a default.
    case Command::Help:
    case Command::Version:
        break;
    }
    return invocation;
}

// Builds the clear text of one datagram from a parsed command line. The nickname comes separately
// because the Invocation holds one only when --nick was given, so the caller settles on the name
// first.
QByteArray clearTextOf(const Invocation& invocation, const QString& nick)
{
    // The fallback to an empty text matters for raw alone, whose bytes may not be UTF-8 and which
    // does not use the decoded text. For say and msg, parseArguments has already refused such
    // bytes.
    const QString text = decodeUtf8(invocation.text).value_or(QString());
    switch (invocation.command) {
    case Command::Say:
        return encodeText(wire::publicText(nick, text));
    case Command::Msg:
        return encodeText(wire::privateMessageText(nick, invocation.addressee, text));
    // The user's bytes go back as they came, with no decoding and no nickname or kind added. A
    // round trip through QString would change bytes that are not UTF-8.
    case Command::Raw:
        return invocation.text;
    // The other commands carry no text of their own, and an empty array says so.
    default:
        return {};
    }
}

// Chooses the text by the command's name as commandName spells it. The texts are raw strings: line
// breaks and blanks are printed as they stand here, and a closing parenthesis directly followed by
// a double quote would end the text early.
QString helpText(const QString& topic)
{
    if (topic == u"say") {
        return QStringLiteral(R"(Usage: tolvex-cli [--nick NAME] say TEXT...

Writes TEXT on the public board of every Tolvex on the local network, as
"public://NICK:TEXT". Several words are joined by single blanks; put "--"
before a text that starts with "-".

Options:
  --nick NAME   send as NAME (default: this computer's name)
  --network ENTRY
                send to another network too (see 'tolvex-cli --help')

Example:
  tolvex-cli say "Backup of $(hostname) finished"
)");
    }
    if (topic == u"msg") {
        return QStringLiteral(R"(Usage: tolvex-cli [--nick NAME] msg NICK TEXT...

Sends TEXT privately to the user NICK, as "privmsg://OWN+NICK:TEXT". Every
copy on the network receives it; only NICK's copy (letter case does not
matter) shows it. Nothing tells whether NICK is there.

Options:
  --nick NAME   send as NAME (default: this computer's name)
  --network ENTRY
                send to another network too (see 'tolvex-cli --help')
)");
    }
    if (topic == u"raw") {
        return QStringLiteral(R"(Usage: tolvex-cli raw TEXT...

Scrambles TEXT and broadcasts it as one datagram, exactly as given, byte for
byte (UTF-8 or not). TEXT is the whole clear text, kind included, for example
"probe://" or "public://ann:hello".

Options:
  --network ENTRY
                send to another network too (see 'tolvex-cli --help')
)");
    }
    // The default of 2 seconds is stated here but not set by parseArguments, which leaves the
    // field empty when --seconds is absent. A changed default has to be changed in this text as
    // well.
    if (topic == u"who") {
        return QStringLiteral(R"(Usage: tolvex-cli who [--seconds N]

Asks every copy on the network who is there ("probe://"), collects the answers
for N seconds (default 2), then prints one line per nickname, sorted:
  NICK<tab>online    or    NICK<tab>away
Nicknames are escaped like fields of 'listen' (\\, \t, \n, \u{hex}), unquoted.

Options:
  --seconds N   how long to wait for answers (may be a fraction, like 0.5)
  --network ENTRY
                ask another network too (see 'tolvex-cli --help')

Needs UDP port 16667, so it cannot run beside a desktop copy on this computer.
)");
    }
    // Backslashes are literal in a raw string, so the escapes listed here reach the user as typed
    // characters and are not turned into line breaks or tabs.
    if (topic == u"listen") {
        return QStringLiteral(R"(Usage: tolvex-cli listen [--seconds N] [--json]

Prints every datagram received on UDP port 16667, one line each, as soon as it
arrives: the kind and each field by name, every value in double quotes with
\\, \", \n, \r, \t and \u{hex} (for characters that do not print) escaped:
  privmsg Source="ann" Destination="bob" content="see you: at 5"
  join status="1" Source="ann"
  unknown text="hello"
With --json, one JSON object per line instead:
  {"fields":{...},"hex":"<clear bytes>","kind":"privmsg","text":"<clear text>"}

Options:
  --seconds N   stop after N seconds (default: run until Ctrl-C or SIGTERM)
  --json        print JSON lines

Only one program on this computer can listen on the port: a second one fails.
)");
    }
    // The options shown have to agree with appliesTo, which accepts --away, --busy, --share,
    // --port, --index and --history for this command alone. The brackets in the usage line also
    // show the rule that --port and --index need --share.
    if (topic == u"online") {
        return QStringLiteral(
            R"(Usage: tolvex-cli [--nick NAME] online [--away] [--busy TEXT] [--share DIR [--port N] [--index]]
                                 [--history] [--seconds N] [--json]

Stays online as NICK, like a desktop copy with nobody at the keyboard: joins on
start, answers every "probe://" with its join (status 1 when away), and sends
its quit when it ends (after N seconds, on Ctrl-C, SIGTERM or SIGHUP). While
away it answers every private message addressed to it with the busy text. It
also obeys "saway://NICK" (becomes away) and "kill://NICK" (sends its quit and
ends with status 0). Everything it receives is printed as 'listen' prints it.

With --share it publishes the folder DIR on the web, as the desktop program's
"Enable Web" does: every file in DIR and its subfolders, on TCP port N of every
interface, "index.html" for a path ending in "/". A request for its web
address is then answered with the address at which the asker reaches this
computer, "http://ADDRESS:N/"; without --share it is answered with "i do not
run a webserver at this time!". With --index the folder's index page,
DIR/index.html, is written first, as the desktop program's "Generate" writes
it (the page lists the files as they are at that moment).

Options:
  --nick NAME   be NAME (default: this computer's name)
  --away        start away
  --busy TEXT   the busy text (default: "User is busy")
  --share DIR   publish DIR through the web share
  --port N      the web share's port, from 1 to 65535 (default: 80, as in the
                desktop program; ports below 1024 need root)
  --index       write DIR/index.html before serving
  --history     keep every line it receives in the user's history (as the
                desktop program does; see 'tolvex-cli history --help'), and
                the busy replies it sends. While a desktop copy keeps the
                history, this one says so and keeps none.
  --seconds N   go offline after N seconds (default: run until stopped)
  --json        print JSON lines
  --network ENTRY
                be online on another network too (see 'tolvex-cli --help')

Needs UDP port 16667, so it cannot run beside a desktop copy on this computer.
Exit status 1 when the web share cannot listen or the index page cannot be
written; nothing has been sent then.
)");
    }
    // The date forms listed are those parseSince accepts. It also takes the form with a blank and
    // seconds and the one with a "T" and no seconds.
    if (topic == u"history") {
        return QStringLiteral(R"(Usage: tolvex-cli history [--with NICK | --board] [--search TEXT] [--since DATE]
                         [--limit N] [--json]

Prints lines of the user's history, newest first: what the desktop program's
conversation windows and public board showed, and what 'online --history'
received. It only reads, so it works while the desktop program runs. One line
each, tab-separated, the text escaped like fields of 'listen':
  2026-12-17 09:30:15<tab>bob<tab>in<tab><bob> see you at five
The conversation is the partner's nickname, or (board) for the public board;
the kind is one of in, out, msg ("/msg" echo), nick (change of nickname),
busy (busy reply) and error.

Options:
  --with NICK   only the conversation with NICK (letter case does not matter)
  --board       only the public board
  --search TEXT only lines that hold every word of TEXT (letter case and
                accents aside); "word*" finds every word that begins so
  --since DATE  only lines from DATE on, local time: 2026-12-17,
                "2026-12-17 09:30" or 2026-12-17T09:30:15
  --limit N     at most N lines, the newest (default 100)
  --json        one JSON object per line instead:
                {"board":false,"id":7,"kind":"in","own_nick":"me","partner":"bob",
                 "text":"<bob> see you at five","time":"2026-12-17T09:30:15.250+01:00"}

The history is ~/.local/share/tolvex/history.sqlite (below $XDG_DATA_HOME when
it is set). Exit status 1 when there is none or it cannot be read.
)");
    }
    if (topic == u"doctor") {
        return QStringLiteral(R"(Usage: tolvex-cli doctor [--seconds N] [--json]

A network self-test for when peers do not see each other. Checks, each with a
verdict (ok, problem or unknown), what was found and a hint:
  computer name     this computer's name
  nickname          the nickname in the settings file, the one peers see
  interfaces        the IPv4 interfaces that are up, with their broadcast addresses
  broadcast route   which interface carries broadcasts to 255.255.255.255
  UDP port          whether UDP port 16667 is free (or which copy holds it)
  own broadcast     whether its own "probe://" comes back through the listener
  answers           who answered the probe within N seconds (default 2)
  firewall          whether the nftables or iptables rules drop the port
                    (reading them needs root; "unknown" otherwise)
  web share port    whether the web share's port from the settings can be used
  other network     for each entry of the settings file's OtherNetworks: left
                    out (and why), unresolved, no route, or who answered the
                    probe from there; no answer means Tolvex does not run there
                    or that network does not list this one (it works both ways)

"unknown" is no problem found: nobody answering can mean nobody is there. A
desktop copy on this computer holds the port, so quit it before running doctor.

Options:
  --seconds N   how long to wait for answers (may be a fraction, like 0.5)
  --json        print one JSON object:
                {"checks":[{"name":...,"verdict":...,"detail":...,"hint":...}],"problems":N}

Exit status: 0 when no check found a problem, 1 otherwise, 2 wrong command line.
)");
    }
    // Reached for an empty topic and for any name without a text of its own, among them "help", so
    // "help help" shows this general page.
    return QStringLiteral(R"(Usage: tolvex-cli [--nick NAME] COMMAND [OPTIONS] [ARGUMENTS]

A command-line peer for Tolvex, the serverless messenger of a local network.
It speaks the desktop program's protocol: scrambled UDP broadcasts on port
16667 that every computer on the network receives.

Commands:
  say TEXT...        write TEXT on the public board
  msg NICK TEXT...   send TEXT privately to NICK
  raw TEXT...        broadcast any clear text, byte for byte
  who                list who is online and who is away
  listen             print every datagram received
  online             stay online (and answer like a desktop copy) until stopped
  doctor             check why peers might not see each other
  history            print or search the history of conversations
  help [COMMAND]     show help

Options:
  --nick NAME        the nickname to send as (default: this computer's name);
                     it may not hold ":" or "+"
  --network ENTRY    say, msg, raw, who, online: send every datagram to another
                     network too (repeatable; see below)
  -h, --help         show help; 'tolvex-cli COMMAND --help' for a command
  --version          show the version

say, msg and raw only send and history only reads, so they work beside a
running desktop copy; who, listen, online and doctor need the port that a
desktop copy on this computer holds.

Other networks: a broadcast stops at the router. Every datagram is also sent
to each network that the desktop program's settings file (key OtherNetworks in
section [Common], entries separated by commas) or a --network lists: the
broadcast address of a network (such as 10.1.2.255; the router must forward
directed broadcasts), the address of a single host, or a host name.
Replies are broadcasts on the replier's network, so that network must list
this one too. An entry in this computer's own network, or a host in a listed
network, would bring every datagram twice: it is left out, and said so on
stderr. So is a host name that cannot be resolved.

Exit status: 0 success, 1 failure while running, 2 wrong command line.
)");
}

} // namespace tolvex::cli
