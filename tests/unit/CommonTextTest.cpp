// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ComputerName.h"
#include "common/Nicknames.h"
#include "common/TextCodec.h"

#include <gtest/gtest.h>

using namespace tolvex;

TEST(TextCodec, Utf8GoesOutAndValidUtf8ComesBack)
{
    const QString text = QStringLiteral("Grüße, 日本 😀");
    EXPECT_EQ(encodeText(text), text.toUtf8());
    EXPECT_EQ(decodeText(text.toUtf8()), text);
    // A byte order mark is part of the text, not swallowed.
    EXPECT_EQ(decodeText("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + u'x');
}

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
    EXPECT_EQ(asciiLower(QStringLiteral("AnN-Ÿ Ä[@]Z")), QStringLiteral("ann-Ÿ Ä[@]z"));
}

namespace {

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

TEST(Nicknames, EachComparisonDecidesAsNamed)
{
    for (const NickCase& c : NickCases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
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
        if (QChar::isSurrogate(code))
            continue;
        const QString original(QChar(static_cast<char16_t>(code)));
        for (const QString& other :
             {original.toUpper(), original.toLower(), original.toCaseFolded()}) {
            const bool compared = nicknamesMatchAsAddressee(original, other);
            ASSERT_EQ(addresseeKey(original) == addresseeKey(other), compared)
                << "U+" << std::hex << static_cast<unsigned>(code);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    const QString deseret = QString::fromUcs4(U"\U00010400"); // capital long i
    const QString deseretSmall = QString::fromUcs4(U"\U00010428");
    EXPECT_TRUE(nicknamesMatchAsAddressee(deseret, deseretSmall));
    EXPECT_EQ(addresseeKey(deseret), addresseeKey(deseretSmall));
}

TEST(Nicknames, TypedBlanksBecomeUnderscores)
{
    EXPECT_EQ(nicknameFromTyped(QStringLiteral("ann marie ")), QStringLiteral("ann_marie_"));
    EXPECT_EQ(nicknameFromTyped(QStringLiteral("ann\tmarie")), QStringLiteral("ann\tmarie"));
}

TEST(ComputerName, TheFirstLabelOfTheHostNameAtMostFifteenCharacters)
{
    struct Case {
        const char* host;
        const char* name;
    };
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
