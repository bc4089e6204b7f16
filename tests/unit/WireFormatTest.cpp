// SPDX-License-Identifier: GPL-3.0-or-later
#include "messaging/WireFormat.h"
#include "common/NicknameCheck.h"
#include "common/TextCodec.h"
#include "messaging/dunmarl.h"

#include "TestNames.h"

#include <gtest/gtest.h>

using namespace tolvex;
using wire::Kind;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(static_cast<char>(value));
    return result;
}

} // namespace

TEST(Scramble, MatchesTheKnownExamples)
{
    EXPECT_EQ(Scramble("abc"), bytes({0x9C, 0x9C, 0x9C}));
    EXPECT_EQ(Scramble("probe://"), bytes({0x86, 0x87, 0x9B, 0x91, 0x97, 0xCB, 0xDF, 0xD0}));
    EXPECT_EQ(Scramble(QByteArray()), QByteArray());
}

TEST(Scramble, IsItsOwnInverseForEveryLength)
{
    for (int length : {1, 2, 254, 255, 256, 257, 511, 512, 1000, 65507}) {
        QByteArray text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            text[i] = static_cast<char>((i * 37 + 11) & 0xFF);
        EXPECT_EQ(Scramble(Scramble(text)), text) << "length " << length;
    }
}

TEST(Scramble, ReducesLengthAndPositionTermsToEightBits)
{
    // 255 bytes: the length term is 255. Byte 1 of a zero text: ~0 ^ 1 ^ 255 = 1.
    const QByteArray text255(255, '\0');
    EXPECT_EQ(static_cast<unsigned char>(Scramble(text255)[0]), 0xFFu ^ 1u ^ 255u);
    // 256 bytes: the length term is 0, and byte 256 has position term 0.
    const QByteArray text256(256, '\0');
    const QByteArray scrambled = Scramble(text256);
    EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), 0xFFu ^ 1u);
    EXPECT_EQ(static_cast<unsigned char>(scrambled[255]), 0xFFu);
    // 257 bytes: byte 257 has position term 1 and the length term is 1.
    const QByteArray text257(257, '\0');
    EXPECT_EQ(static_cast<unsigned char>(Scramble(text257)[256]), 0xFFu);
}

struct ParseCase {
    const char* clearText;
    Kind kind;
    QStringList arguments;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ClassifiesAndCuts)
{
    const ParseCase& c = GetParam();
    const auto message = wire::parse(QString::fromUtf8(c.clearText));
    ASSERT_TRUE(message.has_value()) << c.clearText;
    EXPECT_EQ(message->kind, c.kind) << c.clearText;
    EXPECT_EQ(message->arguments, c.arguments) << c.clearText;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CuttingRules, ParseTable, ::testing::Values(
    ParseCase{"probe://", Kind::Probe, {""}},
    ParseCase{"probe://x:y+z", Kind::Probe, {"x:y+z"}},
    ParseCase{"quit://ann", Kind::Quit, {"ann"}},
    ParseCase{"kill://ann:1", Kind::Kill, {"ann:1"}},
    ParseCase{"saway://Ann", Kind::SetAway, {"Ann"}},
    ParseCase{"join://ann:1", Kind::Join, {"1", "ann"}},
    ParseCase{"Join://ann:1", Kind::Join, {"1", "ann"}},
    ParseCase{"JOIN://ann:0", Kind::Join, {"0", "ann"}},
    ParseCase{"join://ann", Kind::Join, {"ann", "ann"}},
    ParseCase{"join://", Kind::Join, {"", ""}},
    ParseCase{"join://:1", Kind::Join, {"1", ""}},
    ParseCase{"join://ann:1:2", Kind::Join, {"1:2", "ann"}},
    ParseCase{"nick://ann:eve", Kind::Nick, {"ann", "eve"}},
    ParseCase{"nick://ann", Kind::Nick, {"", "ann"}},
    ParseCase{"public://hello", Kind::Public, {"", "hello"}},
    ParseCase{"public://ann:a: b + c", Kind::Public, {"ann", "a: b + c"}},
    ParseCase{"http://ann:bob", Kind::AskWeb, {"ann", "bob"}},
    ParseCase{"privmsg://ann+bob:hi", Kind::PrivateMessage, {"ann", "bob", "hi"}},
    ParseCase{"privmsg://ann+bob:", Kind::PrivateMessage, {"ann", "bob", ""}},
    ParseCase{"privmsg://ann+bob:see you: at 5", Kind::PrivateMessage, {"ann", "bob", "see you: at 5"}},
    ParseCase{"privmsg://ann:bob+x", Kind::PrivateMessage, {"ann:bob", "", "bob+x"}},
    ParseCase{"privmsg://bob:hi", Kind::PrivateMessage, {"", "bob", "hi"}},
    ParseCase{"privmsg://ann+bob", Kind::PrivateMessage, {"ann", "", "ann+bob"}},
    ParseCase{"privmsg://ann+:x", Kind::PrivateMessage, {"ann", "", "x"}},
    ParseCase{"privmsg://", Kind::PrivateMessage, {"", "", ""}},
    ParseCase{"away://bob+ann:User is busy", Kind::Away, {"bob", "ann", "User is busy"}},
    ParseCase{"error://bob+ann:no web", Kind::Error, {"bob", "ann", "no web"}},
    ParseCase{"https://ann+bob:http://10.0.0.7:80/", Kind::GetWeb, {"ann", "bob", "http://10.0.0.7:80/"}},
    ParseCase{"ftp://joe:secret@10.0.0.7:21", Kind::FtpAddress, {"joe", "secret", "10.0.0.7", "21"}},
    ParseCase{"ftp://joe@10.0.0.7", Kind::FtpAddress, {"", "joe", "", "10.0.0.7"}},
    ParseCase{"ftp://10.0.0.7:21", Kind::FtpAddress, {"", "", "10.0.0.7", "21"}},
    ParseCase{"ftp://a:b:c@h:1:2", Kind::FtpAddress, {"a", "b:c", "h", "1:2"}},
    ParseCase{"searchres://ann+bob:10.0.0.7@song.mp3:4096", Kind::SearchResult, {"ann", "bob", "10.0.0.7", "song.mp3", "4096"}},
    ParseCase{"searchres://ann+bob:10.0.0.7@a:b@c.txt:12", Kind::SearchResult, {"ann", "bob", "10.0.0.7", "a:b@c.txt", "12"}},
    ParseCase{"searchres://ann+bob:10.0.0.7@file", Kind::SearchResult, {"ann", "bob", "10.0.0.7", "file", ""}},
    ParseCase{"searchres://ann+bob:file:12", Kind::SearchResult, {"ann", "bob", "", "file", "12"}}
), tolvex::test::NamedBy<&ParseCase::clearText>());
// clang-format on

TEST(Parse, DropsTextsOfNoKind)
{
    for (const char* text : {"", "hello", "/", "chat://ann", "probe:/", "probe//", " probe://",
                             "prob://", "privmsg:/ann+bob:hi", "\u212Aill://ann"}) {
        EXPECT_FALSE(wire::parse(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(Parse, TheFirstDoubleSlashEndsThePrefix)
{
    // "https://" must not be read as "http://" followed by "s", and a later "//"
    // in the body does not matter.
    const auto reply = wire::parse(QStringLiteral("https://a+b:http://x/"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, Kind::GetWeb);
    EXPECT_FALSE(wire::parse(QStringLiteral("xhttp://a:b")));
    EXPECT_FALSE(wire::parse(QStringLiteral("a//join://ann:1")));
}

TEST(Compose, ClearTextsOfEverySendOperation)
{
    EXPECT_EQ(wire::probeText(), "probe://");
    EXPECT_EQ(wire::joinText("ann", 0), "join://ann:0");
    EXPECT_EQ(wire::joinText("ann", 255), "join://ann:255");
    EXPECT_EQ(wire::quitText("ann"), "quit://ann");
    EXPECT_EQ(wire::nickText("ann", "eve"), "nick://ann:eve");
    EXPECT_EQ(wire::publicText("ann", "a:b"), "public://ann:a:b");
    EXPECT_EQ(wire::privateMessageText("ann", "bob", "hi"), "privmsg://ann+bob:hi");
    EXPECT_EQ(wire::awayText("bob", "ann", "busy"), "away://bob+ann:busy");
    EXPECT_EQ(wire::errorText("bob", "ann", "no"), "error://bob+ann:no");
    EXPECT_EQ(wire::askWebText("ann", "bob"), "http://ann:bob");
    EXPECT_EQ(wire::webAddressText("bob", "ann", "http://10.0.0.7:80/"),
              "https://bob+ann:http://10.0.0.7:80/");
}

TEST(Compose, TheLongestNicknameACopyMayTakeStillFitsItsJoinInOneDatagram)
{
    // Any letter, even one that takes three bytes: the limit counts bytes.
    for (const QString& unit : {QStringLiteral("x"), QStringLiteral("\u20AC")}) {
        const qsizetype units = MaxNicknameBytes / encodeText(unit).size();
        QString longest = unit.repeated(units);
        while (encodeText(longest).size() < MaxNicknameBytes)
            longest += u'x';
        ASSERT_TRUE(checkNickname(longest).accepted());
        EXPECT_EQ(wire::toDatagram(wire::joinText(longest, 1)).size(), wire::MaxDatagramSize);

        const QString longer = longest + u'x';
        ASSERT_FALSE(checkNickname(longer).accepted());
        EXPECT_GT(wire::toDatagram(wire::joinText(longer, 1)).size(), wire::MaxDatagramSize);
    }
}

TEST(Compose, EveryComposedTextParsesBackToItsFields)
{
    const QString text = QStringLiteral("größer: 5 + 3 €");
    struct Case {
        QString clear;
        Kind kind;
        QStringList arguments;
    };
    const Case cases[] = {
        {wire::joinText("ann", 1), Kind::Join, {"1", "ann"}},
        {wire::quitText("ann"), Kind::Quit, {"ann"}},
        {wire::nickText("ann", "eve"), Kind::Nick, {"ann", "eve"}},
        {wire::publicText("ann", text), Kind::Public, {"ann", text}},
        {wire::privateMessageText("ann", "bob", text), Kind::PrivateMessage, {"ann", "bob", text}},
        {wire::awayText("ann", "bob", text), Kind::Away, {"ann", "bob", text}},
        {wire::errorText("ann", "bob", text), Kind::Error, {"ann", "bob", text}},
        {wire::askWebText("ann", "bob"), Kind::AskWeb, {"ann", "bob"}},
        {wire::webAddressText("ann", "bob", "http://1.2.3.4:80/"),
         Kind::GetWeb,
         {"ann", "bob", "http://1.2.3.4:80/"}},
    };
    for (const Case& c : cases) {
        const auto message = wire::parse(wire::fromDatagram(wire::toDatagram(c.clear)));
        ASSERT_TRUE(message) << c.clear.toStdString();
        EXPECT_EQ(*message, (wire::Message{c.kind, c.arguments})) << c.clear.toStdString();
    }
}
