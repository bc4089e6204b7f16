// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line of tolvex-cli, read by a pure function so that every way of
// getting it wrong can be tested without running anything.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tolvex::cli {

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1; ///< something failed while running
inline constexpr int ExitUsage = 2;   ///< the command line is wrong

enum class Command { Help, Say, Msg, Raw, Who, Listen, Online, Doctor, History, Version };

/// The busy text an away presence answers with unless told otherwise.
inline const QString DefaultBusyText = QStringLiteral("User is busy");

/// The web share's port unless told otherwise, as in the desktop program.
inline const QString DefaultWebPort = QStringLiteral("80");

/// The seconds `who` waits for answers unless told otherwise.
inline constexpr int DefaultWhoMilliseconds = 2000;

/// How long doctor waits for answers to its probe unless told otherwise.
inline constexpr int DefaultDoctorMilliseconds = 2000;

/// The lines `history` prints unless told otherwise, and the most it prints.
inline constexpr int DefaultHistoryLimit = 100;
inline constexpr int MostHistoryLines = 1000000;

/// What the user asked for.
struct Invocation {
    Command command = Command::Help;
    /// For Help: the command asked about; empty for the overview.
    QString helpTopic;
    /// --nick; without it the computer name is used.
    std::optional<QString> nick;
    /// msg: the addressee.
    QString addressee;
    /// say, msg, raw: the words of TEXT joined by single blanks, byte for byte
    /// as given. For say and msg they are known to be UTF-8.
    QByteArray text;
    /// --seconds, in milliseconds.
    std::optional<int> milliseconds;
    bool json = false;
    bool away = false;
    QString busyText = DefaultBusyText;
    /// online --share: the folder published through the web share.
    std::optional<QString> shareFolder;
    /// online --port: the web share's port, checked to be a number.
    QString webPort = DefaultWebPort;
    /// online --index: write the folder's index page before serving it.
    bool writeIndex = false;
    /// --network, every one given, in order: other networks that every
    /// datagram also goes to, besides those of the settings file. Not
    /// checked here: the entries are judged with the host's networks.
    QStringList networks;
    /// history --with: only the conversation with this partner.
    std::optional<QString> withPartner;
    /// history --board: only the public board.
    bool board = false;
    /// history --search: the words every line holds ("word*": a beginning).
    QString search;
    /// history --since: only lines from then on (local time); invalid: all.
    QDateTime since;
    /// history --limit: at most this many lines, the newest.
    int limit = DefaultHistoryLimit;
    /// online --history: keep what the presence receives in the history.
    bool keepHistory = false;

    friend bool operator==(const Invocation&, const Invocation&) = default;
};

/// A command line that cannot be run: one line for stderr, starting with
/// "tolvex-cli: ". The exit status is ExitUsage.
struct UsageError {
    QString message;
};

/// Reads the arguments that follow the program name. Arguments are bytes, so
/// that `raw` can send any byte, valid UTF-8 or not.
std::variant<Invocation, UsageError> parseArguments(const QList<QByteArray>& arguments);

/// The help text for a command, or the overview for an empty topic.
QString helpText(const QString& topic);

/// The name of a command as typed ("say", "msg", ...).
QString commandName(Command command);

/// The clear text that say, msg or raw sends, with `nick` as the sender.
QByteArray clearTextOf(const Invocation& invocation, const QString& nick);

} // namespace tolvex::cli
