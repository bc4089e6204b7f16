// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"

#include "common/ComputerName.h"
#include "common/FilePaths.h"
#include "common/NicknameCheck.h"
#include "common/Nicknames.h"
#include "common/PortNumber.h"
#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tolvex;

TEST(TextCodec, Utf8GoesOutAndValidUtf8ComesBack)
{
    // The sample has characters of two, three and four bytes in UTF-8; the last one is also a
    // surrogate pair in a QString.
    const QString text = QStringLiteral("Grüße, 日本 😀");
    EXPECT_EQ(encodeText(text), text.toUtf8());
    EXPECT_EQ(decodeText(text.toUtf8()), text);
    // A byte order mark is part of the text, not swallowed.
    EXPECT_EQ(decodeText("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + u'x');
}

// One invalid sequence makes the whole text count as Windows-1252, where FC is ü, DF is ß and 80
// is €. The first literal is split after \xDF because a hex escape takes in all hex digits that
// follow, and "e" is one.
TEST(TextCodec, InvalidUtf8IsReadAsWindows1252)
{
    // "Grüße €" as an older peer writes it in its ANSI code page.
    EXPECT_EQ(decodeText("Gr\xFC\xDF"
                         "e \x80"),
              QStringLiteral("Grüße €"));
    EXPECT_EQ(decodeText("\x93quoted\x94"), QStringLiteral("“quoted”"));
    // The bytes Windows-1252 leaves undefined keep their code point.
    EXPECT_EQ(decodeText("\x81"), QString(QChar(0x81)));
}

TEST(TextCodec, AsciiLowerLowersOnlyTheLettersAToZ)
{
    // Only A, the second N and Z change. Ÿ and Ä have lower case forms but lie outside A to Z, and
    // "[" and "@" sit directly beside that range.
    EXPECT_EQ(asciiLower(QStringLiteral("AnN-Ÿ Ä[@]Z")), QStringLiteral("ann-Ÿ Ä[@]z"));
}

namespace {

// The three flags go from strict to lenient: in the rows below, a pair that is exactly equal also
// matches in the two others, and a pair equal but for A-Z case also matches as addressee.
struct NickCase {
    const char* a;
    const char* b;
    bool exact;
    bool asciiCase;
    bool addressee;
};

// The rows where the three comparisons part ways.
const NickCase NickCases[] = {
    {"ann", "ann", true, true, true},
    {"Ann", "ann", false, true, true},
    {"ANN", "anN", false, true, true},
    {"Ärger", "ärger", false, false, true},
    {"ZOË", "zoë", false, false, true},
    {"ΣΟΦΙΑ", "σοφια", false, false, true},
    {"ann", "ann ", false, false, false},
    {"ann", "anna", false, false, false},
    {"a_b", "a b", false, false, false},
    {"", "", true, true, true},
    {"bob", "", false, false, false},
    // Characters just outside A to Z ("@" and "[" border them) are no letters.
    {"@", "`", false, false, false},
    {"[", "{", false, false, false},
};

} // namespace

// "Ärger" and "ärger" show the difference: not equal, not equal under A-Z folding because Ä is
// outside it, but a match as addressee. "@" and "`" are 0x20 apart just like "A" and "a", so
// folding with a range one too wide would wrongly join them.
TEST(Nicknames, EachComparisonDecidesAsNamed)
{
    for (const NickCase& c : NickCases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Both orders are tried, since a comparison of nicknames must not depend on which one
        // comes first.
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            EXPECT_EQ(nicknamesEqual(x, y), c.exact);
            EXPECT_EQ(nicknamesEqualIgnoringAsciiCase(x, y), c.asciiCase);
            EXPECT_EQ(nicknamesMatchAsAddressee(x, y), c.addressee);
            // The keys agree with their comparisons, so an index finds what a
            // walk of the list would find.
            EXPECT_EQ(asciiCaseKey(x) == asciiCaseKey(y), c.asciiCase);
            EXPECT_EQ(addresseeKey(x) == addresseeKey(y), c.addressee);
        }
    }
}

TEST(Nicknames, TheAddresseeKeyAgreesWithTheComparisonForEveryCharacter)
{
    // Every character of the basic plane against its upper, lower and title
    // case forms, plus a few outside it: the key may not split or join
    // nicknames that the comparison does not.
    int checked = 0;
    for (char32_t code = 1; code < 0x10000; ++code) {
        // Half of a surrogate pair is no character by itself, so it has no case forms to compare.
        if (QChar::isSurrogate(code))
            continue;
        const QString original(QChar(static_cast<char16_t>(code)));
        // The forms are strings because case mapping can lengthen a text: the upper case of "ß" is
        // "SS".
        for (const QString& other :
             {original.toUpper(), original.toLower(), original.toCaseFolded()}) {
            const bool compared = nicknamesMatchAsAddressee(original, other);
            // Only agreement is demanded here, not that the two forms match. The assertion ends
            // the test at the first disagreement, which keeps a broken key from printing thousands
            // of failures.
            ASSERT_EQ(addresseeKey(original) == addresseeKey(other), compared)
                << "U+" << std::hex << static_cast<unsigned>(code);
            ++checked;
        }
    }
    // Guards against a loop that compared nothing and so passed without proof.
    EXPECT_GT(checked, 0);
    // Outside the basic plane a character takes two UTF-16 units, so folding unit by unit would
    // miss this pair.
    const QString deseret = QString::fromUcs4(U"\U00010400"); // capital long i
    const QString deseretSmall = QString::fromUcs4(U"\U00010428");
    EXPECT_TRUE(nicknamesMatchAsAddressee(deseret, deseretSmall));
    EXPECT_EQ(addresseeKey(deseret), addresseeKey(deseretSmall));
}

// Nothing is trimmed: the trailing blank becomes an underscore too. A tab is not a blank here and
// stays.
TEST(Nicknames, TypedBlanksBecomeUnderscores)
{
    EXPECT_EQ(nicknameFromTyped(QStringLiteral("ann marie ")), QStringLiteral("ann_marie_"));
    EXPECT_EQ(nicknameFromTyped(QStringLiteral("ann\tmarie")), QStringLiteral("ann\tmarie"));
}

TEST(NicknameCheck, RefusesWhatPeersWouldCutOrCouldNotHear)
{
    using R = NicknameRefusal;
    struct Case {
        const char* what;
        QString typed;
        // Holds nothing when the nickname is to be accepted.
        std::optional<R> refusal;
        QString nickname; ///< as it would be taken
    };
    // One byte per character, so this text is exactly as long as the bound allows and one more "x"
    // is too much.
    const QString longest(MaxNicknameBytes, u'x');
    // The colon is reported even where a plus stands before it. The length is that of the UTF-8
    // form: "€" takes three bytes, so with the bound of 65498 that the refusal text names, 65498 /
    // 3 + 1 = 21833 signs make 65499 bytes, one too many although far fewer characters.
    const Case cases[] = {
        {"a plain nickname", "ann", std::nullopt, "ann"},
        {"blanks become underscores", " ann lee ", std::nullopt, "_ann_lee_"},
        {"only blanks", "  ", std::nullopt, "__"},
        {"a tab stays", "a\tb", std::nullopt, "a\tb"},
        {"twelve characters", "Maximilian_K", std::nullopt, "Maximilian_K"},
        {"empty", "", R::Empty, ""},
        {"a colon", "a:b", R::HoldsColon, "a:b"},
        {"a colon at the end", "ann:", R::HoldsColon, "ann:"},
        {"a plus", "a+b", R::HoldsPlus, "a+b"},
        {"a plus at the start", "+ann", R::HoldsPlus, "+ann"},
        {"both: the colon is named", "a+b:c", R::HoldsColon, "a+b:c"},
        {"a full-width plus is no plus", "a\uFF0Bb", std::nullopt, "a\uFF0Bb"},
        {"the longest that can be announced", longest, std::nullopt, longest},
        {"one byte more", longest + u'x', R::TooLong, longest + u'x'},
        {"counted in bytes as it is sent", QString(MaxNicknameBytes / 3 + 1, QChar(0x20AC)),
         R::TooLong, QString(MaxNicknameBytes / 3 + 1, QChar(0x20AC))},
        {"blanks count as the underscores they become", QString(MaxNicknameBytes, u' '),
         std::nullopt, QString(MaxNicknameBytes, u'_')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NicknameVerdict verdict = checkNickname(c.typed);
        EXPECT_EQ(verdict.refusal, c.refusal);
        EXPECT_EQ(verdict.accepted(), !c.refusal);
        // The converted nickname is expected for refused input as well, so a caller can show what
        // was refused.
        EXPECT_EQ(verdict.nickname, c.nickname);
    }
}

TEST(NicknameCheck, EachRefusalHasOnePlainSentence)
{
    using R = NicknameRefusal;
    const QString bob = QStringLiteral("bob");
    EXPECT_EQ(nicknameRefusalText(R::Empty, bob), "A nickname cannot be empty.");
    EXPECT_EQ(nicknameRefusalText(R::HoldsColon, bob), "A nickname cannot hold \":\".");
    EXPECT_EQ(nicknameRefusalText(R::HoldsPlus, bob), "A nickname cannot hold \"+\".");
    EXPECT_EQ(nicknameRefusalText(R::TooLong, bob),
              "A nickname cannot be longer than 65498 bytes.");
    EXPECT_EQ(nicknameRefusalText(R::Taken, bob), "\"bob\" is taken by another user.");
    // A nickname may itself look like a placeholder. Filling the sentence in several passes of
    // arg() would replace the "%1" inside the name.
    EXPECT_EQ(nicknameRefusalText(R::Taken, QStringLiteral("%1 %2")),
              "\"%1 %2\" is taken by another user.");
    EXPECT_EQ(nicknameRefusalText(R::OwnAlready, bob), "That is your nickname already.");
}

// At most five digits are taken: "00080" is 80, but "000080" is refused. The number 4294967376
// would wrap round to 80 in 32 bits. The Arabic-Indic and full-width digits are digits to Unicode,
// so a test with QChar::isDigit alone would let them through.
TEST(PortNumber, OnlyDigitsFromOneTo65535)
{
    struct Case {
        const char* text;
        std::optional<quint16> port;
    };
    const Case cases[] = {
        {"80", 80},
        {"8080", 8080},
        {"1", 1},
        {"65535", 65535},
        {"00080", 80},
        {"0", std::nullopt},
        {"00000", std::nullopt},
        {"65536", std::nullopt},
        {"99999", std::nullopt},
        {"000080", std::nullopt},
        {"4294967376", std::nullopt}, // 80 more than 2^32
        {"", std::nullopt},
        {" 80", std::nullopt},
        {"80 ", std::nullopt},
        {"8 0", std::nullopt},
        {"\t80", std::nullopt},
        {"+80", std::nullopt},
        {"-80", std::nullopt},
        {"0x50", std::nullopt},
        {"8o", std::nullopt},
        {"80.0", std::nullopt},
        {"eighty", std::nullopt},
        {"\xd9\xa8\xd9\xa0", std::nullopt},         // Arabic-Indic 80
        {"\xef\xbc\x98\xef\xbc\x90", std::nullopt}, // full-width 80
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePortNumber(QString::fromUtf8(c.text)), c.port) << '[' << c.text << ']';
}

TEST(PortNumber, TheRefusalIsWordedOnce)
{
    EXPECT_EQ(notAPortNumberText(QStringLiteral("\"eighty\"")),
              "\"eighty\" is not a port number (a whole number from 1 to 65535, such as 8080)");
    // The quoted text comes from the user and must survive even if it contains "%1"; the caller
    // supplies the quotation marks.
    EXPECT_EQ(notAPortNumberText(QStringLiteral("'%1'")),
              "'%1' is not a port number (a whole number from 1 to 65535, such as 8080)");
}

TEST(FilePaths, TheFolderOfAPathEndsWithItsLastSlash)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    // A path that ends with a slash is its own folder, so "/srv/share/" stays while "/srv/share"
    // gives "/srv/". Without a slash the folder is empty. Doubled slashes are kept, and ":" and
    // "\" are ordinary characters.
    const Case cases[] = {
        {"/usr/bin/tolvex", "/usr/bin/"},
        {"/srv/share/", "/srv/share/"},
        {"/srv/share", "/srv/"},
        {"/tolvex", "/"},
        {"/", "/"},
        {"relative/file.txt", "relative/"},
        {"file.txt", ""},
        {"", ""},
        {"/a b/c:d\\e.txt", "/a b/"},
        {"/srv//share//x", "/srv//share//"},
        {"/home/\xc3\xa5sa/x", "/home/\xc3\xa5sa/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderOfPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder))
            << '[' << c.path << ']';
    }
}

TEST(ComputerName, TheFirstLabelOfTheHostNameAtMostFifteenCharacters)
{
    struct Case {
        const char* host;
        const char* name;
    };
    // The long name is cut after fifteen characters: "averyveryverylo". With ".hidden" the first
    // label is the nothing before the dot, so the name is empty.
    const Case cases[] = {
        {"alpha", "alpha"},
        {"alpha.example.org", "alpha"},
        {"averyveryverylonghostname", "averyveryverylo"},
        {".hidden", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computerNameFromHostName(c.host), QString::fromLatin1(c.name)) << c.host;
}
