// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that several parts of the program apply to what a user gives, each
// as one table played against every part that applies it: the nickname (the
// options dialog's check, tolvex-cli's --nick, the settings file, the doctor)
// and the web share's port (tolvex-cli's --port, the doctor, the web server).

#include "QtPrinters.h"
#include "TempFiles.h"
#include "TestNames.h"

#include "cli/CliArguments.h"
#include "cli/CliFormat.h"
#include "cli/Doctor.h"
#include "cli/DoctorProbes.h"
#include "common/NicknameCheck.h"
#include "common/PortNumber.h"
#include "core/NicknameChange.h"
#include "core/PeerDirectory.h"
#include "core/WebServerLimits.h"
#include "settings/SettingsKeys.h"
#include "web/HttpServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace tolvex;
using namespace tolvex::cli;

namespace {

const QString Computer = QStringLiteral("desk7");
const QString Own = QStringLiteral("ann");

// --- nicknames -----------------------------------------------------------------

struct NicknameCase {
    const char* what;
    QString typed;
    /// Why the options dialog refuses it, where "ann" is the own nickname and
    /// "ann" and "bob" are in the peer list.
    std::optional<NicknameRefusal> refusal;
    /// The nickname in force once it is taken.
    QString taken;
};

using R = NicknameRefusal;

bool needsThePeerList(const std::optional<NicknameRefusal>& refusal)
{
    return refusal == R::Taken || refusal == R::OwnAlready;
}

/// A refusal that the settings file answers with the computer name.
bool givesWayToTheComputerName(const std::optional<NicknameRefusal>& refusal)
{
    return refusal == R::HoldsColon || refusal == R::HoldsPlus || refusal == R::TooLong;
}

class NicknameRules : public ::testing::TestWithParam<NicknameCase> {
protected:
    /// The settings file holding the nickname, as a user might have written it.
    QString settingsFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("tolvex.ini"));
        EXPECT_TRUE(test::writeFileBytes(path, "[Common]\nNickname=" + GetParam().typed.toUtf8() +
                                                   "\nPort=8080\n"));
        return path;
    }

private:
    QTemporaryDir m_folder;
};

// The check the options dialog asks when the user applies a typed nickname.
TEST_P(NicknameRules, OptionsDialogRule)
{
    PeerDirectory peers;
    peers.join(QStringLiteral("1"), Own);
    peers.join(QStringLiteral("1"), QStringLiteral("bob"));
    const NicknameVerdict verdict = checkNicknameChange(GetParam().typed, peers, Own);
    EXPECT_EQ(verdict.refusal, GetParam().refusal);
    if (!GetParam().refusal) {
        EXPECT_EQ(verdict.nickname, GetParam().taken);
    }
}

TEST_P(NicknameRules, CommandLine)
{
    const NicknameCase& c = GetParam();
    const auto parsed = parseArguments({"--nick", c.typed.toUtf8(), "say", "hi"});
    // tolvex-cli has no peer list to ask.
    if (c.refusal && !needsThePeerList(c.refusal)) {
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        const QString which = c.refusal == R::TooLong
                                  ? QStringLiteral("--nick")
                                  : QStringLiteral("--nick '") + escapeText(c.typed) + u'\'';
        EXPECT_EQ(std::get<UsageError>(parsed).message,
                  "tolvex-cli: " + which + ": " + nicknameRefusalText(*c.refusal, c.typed));
    } else {
        // It sends the name as given: only the options dialog turns typed
        // blanks into "_".
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed))
            << std::get<UsageError>(parsed).message.toStdString();
        EXPECT_EQ(std::get<Invocation>(parsed).nick, c.typed);
    }
}

TEST_P(NicknameRules, SettingsFile)
{
    const NicknameCase& c = GetParam();
    const StoredSettings stored = StoredSettings::read(settingsFile(), Computer);
    // An empty one is kept: the file says so.
    EXPECT_EQ(stored.nickname, givesWayToTheComputerName(c.refusal) ? Computer : c.typed);
    EXPECT_EQ(stored.port, "8080");
}

TEST_P(NicknameRules, Doctor)
{
    const NicknameCase& c = GetParam();
    DoctorFacts facts;
    facts.computerName = Computer;
    facts.settings = readSettings(settingsFile(), Computer);
    Finding nickname;
    for (const Finding& finding : diagnose(facts)) {
        if (finding.name == check::Nickname)
            nickname = finding;
    }
    const QString detail = nickname.detail;
    // The doctor has no peer list of the options dialog's kind either.
    if (!c.refusal || needsThePeerList(c.refusal)) {
        EXPECT_EQ(nickname.verdict, Verdict::Ok) << detail.toStdString();
        EXPECT_TRUE(detail.startsWith(quoteField(c.refusal ? c.typed : c.taken)))
            << detail.toStdString();
        return;
    }
    EXPECT_EQ(nickname.verdict, Verdict::Problem) << detail.toStdString();
    const char* says = nullptr;
    switch (*c.refusal) {
    case R::Empty:
        says = "the nickname is empty";
        break;
    case R::HoldsColon:
        says = "holds ':'";
        break;
    case R::HoldsPlus:
        says = "holds '+'";
        break;
    case R::TooLong:
        says = "is longer than 65498 bytes";
        break;
    case R::Taken:
    case R::OwnAlready:
        break;
    }
    ASSERT_NE(says, nullptr);
    EXPECT_TRUE(detail.contains(QString::fromLatin1(says))) << detail.toStdString();
    if (givesWayToTheComputerName(c.refusal)) {
        EXPECT_TRUE(detail.endsWith(QStringLiteral("uses the computer name \"desk7\" instead")))
            << detail.toStdString();
    }
    EXPECT_FALSE(nickname.hint.isEmpty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, NicknameRules, ::testing::Values(
    NicknameCase{"a colon", "a:b", R::HoldsColon, {}},
    NicknameCase{"a plus", "a+b", R::HoldsPlus, {}},
    NicknameCase{"empty", "", R::Empty, {}},
    NicknameCase{"blanks", "ann lee", std::nullopt, "ann_lee"},
    NicknameCase{"twelve characters", "Maximilian_K", std::nullopt, "Maximilian_K"},
    NicknameCase{"too long to be announced", QString(MaxNicknameBytes + 1, u'x'), R::TooLong, {}},
    NicknameCase{"taken by another user", "BOB", R::Taken, {}},
    NicknameCase{"the own nickname", "Ann", R::OwnAlready, {}}
), tolvex::test::NamedBy<&NicknameCase::what>());
// clang-format on

// --- the web share's port ------------------------------------------------------

struct PortCase {
    const char* what;
    const char* text;
    bool isPort;
};

class PortRules : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortRules, CommandLine)
{
    const PortCase& c = GetParam();
    const auto parsed = parseArguments({"online", "--share", "/srv", "--port", c.text});
    if (c.isPort) {
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed))
            << std::get<UsageError>(parsed).message.toStdString();
        EXPECT_EQ(std::get<Invocation>(parsed).webPort, QString::fromLatin1(c.text));
    } else {
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_EQ(std::get<UsageError>(parsed).message,
                  "tolvex-cli: --port " +
                      notAPortNumberText(u'\'' + QString::fromLatin1(c.text) + u'\''));
    }
}

TEST_P(PortRules, Doctor)
{
    const PortCase& c = GetParam();
    DoctorFacts facts;
    facts.settings.webPort = QString::fromLatin1(c.text);
    facts.webPort = {{PortFact::State::Free, QString(), {}}, 0};
    Finding web;
    for (const Finding& finding : diagnose(facts)) {
        if (finding.name == check::WebPort)
            web = finding;
    }
    if (c.isPort) {
        EXPECT_EQ(web.verdict, Verdict::Ok) << web.detail.toStdString();
    } else {
        EXPECT_EQ(web.verdict, Verdict::Problem);
        EXPECT_TRUE(
            web.detail.endsWith(notAPortNumberText(u'"' + QString::fromLatin1(c.text) + u'"')))
            << web.detail.toStdString();
    }
}

TEST_P(PortRules, WebServer)
{
    const PortCase& c = GetParam();
    THttpServer server(webServerLimits());
    server.SetAddr(QStringLiteral("127.0.0.1"));
    server.SetPort(QString::fromLatin1(c.text));
    const QString refusal = notAPortNumberText(u'"' + QString::fromLatin1(c.text) + u'"');
    try {
        server.Start();
        EXPECT_TRUE(c.isPort) << "listened on \"" << c.text << '"';
        EXPECT_EQ(server.listeningPort(), QString::fromLatin1(c.text).toUInt());
        server.Stop();
    } catch (const HttpServerError& error) {
        // A port number may still be in use, or below 1024 without the right.
        EXPECT_EQ(error.text().contains(refusal), !c.isPort) << error.what();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PortRules, ::testing::Values(
    PortCase{"a port", "8080", true},
    PortCase{"the lowest", "1", true},
    PortCase{"the highest", "65535", true},
    PortCase{"zero", "0", false},
    PortCase{"one too many", "65536", false},
    PortCase{"a blank before", " 8080", false},
    PortCase{"a blank after", "8080 ", false},
    PortCase{"a plus sign", "+8080", false},
    PortCase{"a minus sign", "-1", false},
    PortCase{"empty", "", false},
    PortCase{"a name", "http", false}
), tolvex::test::NamedBy<&PortCase::what>());
// clang-format on

} // namespace
