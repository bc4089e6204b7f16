// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"

#include "core/NotificationText.h"

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

// Table-driven checks of how privateMessageNotification turns a nickname and a message into a
// summary and a body. Each row pairs a text with the exact body expected, and one parameterised
// test runs them all, while a separate test covers the summary. The helper and the prepared
// strings put word ends, surrogate pairs and accents at known offsets around the cut, so that a
// shift by one character shows up.
struct BodyCase {
    const char* name;
    QString text;
    QString body;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BodyCase. A failing row is then printed by its name instead of as raw bytes.
void PrintTo(const BodyCase& bodyCase, std::ostream* out)
{
    *out << bodyCase.name;
}

QString repeated(const QString& piece, int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// Ten words of nine letters: a blank stands right after the 79th character.
const QString NineLetterWords =
    repeated(QStringLiteral("abcdefghi "), 9) + QStringLiteral("abcdefghi");
// Twelve words of six letters: the 79th character is inside the twelfth word.
const QString SixLetterWords = repeated(QStringLiteral("abcdef "), 11) + QStringLiteral("abcdef");
// One UTF-16 unit long, so 79 kept characters and this sign make 80.
const QString Ellipsis = QStringLiteral("…");

} // namespace

class NotificationBody : public testing::TestWithParam<BodyCase> {};

TEST_P(NotificationBody, ShowsHowTheLineBegins)
{
    const NotificationText text =
        privateMessageNotification(QStringLiteral("bob"), GetParam().text);
    EXPECT_EQ(text.summary, QStringLiteral("bob"));
    EXPECT_EQ(text.body, GetParam().body);
    // size() counts UTF-16 units, and the ellipsis counts towards the limit.
    EXPECT_LE(text.body.size(), NotificationBodyLength);
}

// SixLetterWords is 83 characters long and its twelfth word starts at the 78th, so the body ends
// after eleven words: 76 characters and the ellipsis. In the emoji row a cut after 79 units would
// split the pair, so 78 stay. The names become test names and must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Lines, NotificationBody,
    testing::Values(
        BodyCase{"ShortLineWhole", QStringLiteral("are you there?"),
                 QStringLiteral("are you there?")},
        BodyCase{"Empty", QString(), QString()},
        BodyCase{"MarkupStaysPlainText", QStringLiteral("<b>hi</b> & bye"),
                 QStringLiteral("<b>hi</b> & bye")},
        BodyCase{"WhiteSpaceRunsBecomeOneBlank", QStringLiteral("  one\r\n\ttwo   three "),
                 QStringLiteral("one two three")},
        BodyCase{"ControlCharactersBecomeBlanks", QStringLiteral("bell\u0007here\u0085there"),
                 QStringLiteral("bell here there")},
        BodyCase{"EightyCharactersWhole", repeated(QStringLiteral("x"), 80),
                 repeated(QStringLiteral("x"), 80)},
        BodyCase{"LastWordFitsExactly", NineLetterWords,
                 repeated(QStringLiteral("abcdefghi "), 7) + QStringLiteral("abcdefghi") +
                     Ellipsis},
        BodyCase{"CutAfterTheLastWholeWord", SixLetterWords,
                 repeated(QStringLiteral("abcdef "), 10) + QStringLiteral("abcdef") + Ellipsis},
        BodyCase{"OneLongWordIsCutInside", repeated(QStringLiteral("x"), 100),
                 repeated(QStringLiteral("x"), 79) + Ellipsis},
        BodyCase{"ShortWordBeforeALongOneIsNotAllThatIsLeft",
                 QStringLiteral("see ") + repeated(QStringLiteral("x"), 100),
                 QStringLiteral("see ") + repeated(QStringLiteral("x"), 75) + Ellipsis},
        BodyCase{"NeverCutsASurrogatePair",
                 repeated(QStringLiteral("x"), 78) + QStringLiteral("\U0001F600yyyy"),
                 repeated(QStringLiteral("x"), 78) + Ellipsis},
        BodyCase{"NeverCutsALetterFromItsAccent",
                 repeated(QStringLiteral("x"), 78) + QStringLiteral("e\u0301zzz"),
                 repeated(QStringLiteral("x"), 78) + Ellipsis}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(NotificationSummary, IsTheSendersNicknameAsItIs)
{
    // Markup characters in a nickname come back unescaped, as they do in the body.
    EXPECT_EQ(
        privateMessageNotification(QStringLiteral("<Ann & Co>"), QStringLiteral("hi")).summary,
        QStringLiteral("<Ann & Co>"));
}
