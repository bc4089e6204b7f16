// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliFormat.h"
#include "cli/ConsoleDialogs.h"
#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include "QtJsonLine.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

using namespace tolvex;
using namespace tolvex::cli;

namespace {

TEST(EscapeText, KeepsEveryCharacterApartOnOneLine)
{
    struct Case {
        QString text;
        QString escaped;
    };
    // In the colour sequence only the escape byte is replaced; the "[31m" after it is printable
    // and passes unchanged. The bytes C2 85 are the UTF-8 form of the single control character
    // U+0085, hence one escape and not two.
    const Case cases[] = {
        {"", ""},
        {"plain text: a+b", "plain text: a+b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\temp", "C:\\\\temp"},
        {"one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
        {QString::fromUtf8("\x01\x1b[31m\x7f"), "\\u{1}\\u{1b}[31m\\u{7f}"},
        {QString::fromUtf8("\xc2\x85"), "\\u{85}"},
        {"Grüße, Жанна, 東京", "Grüße, Жанна, 東京"},
        {"smile 😀", "smile 😀"},
        {QString::fromUtf8("\u202Eevil"), "\\u{202e}evil"},
        {QString::fromUtf8("a\u2028b"), "a\\u{2028}b"},
        {QString(QChar(0xD800)) + u'x', "\\u{d800}x"},
        {QString(QChar(0xE000)), "\\u{e000}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeText(c.text), c.escaped) << c.escaped.toStdString();
        EXPECT_EQ(quoteField(c.text), u'"' + c.escaped + u'"');
    }
}

// The input is held as bytes, not as a QString, because some cases are not valid UTF-8. It is the
// clear form; the test scrambles it before formatting.
struct LineCase {
    QByteArray clearBytes;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.line;
}

class PlainLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlainLine, ShowsTheKindAndNamedFields)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(formatLine(Scramble(c.clearBytes)), QByteArray(c.line));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PlainLine, ::testing::Values(
    LineCase{"privmsg://ann+bob:see you: at 5", R"(privmsg Source="ann" Destination="bob" content="see you: at 5")"},
    LineCase{"public://ann:a+b: c:d+e", R"(public Source="ann" PrivMessage="a+b: c:d+e")"},
    LineCase{"join://ann:1", R"(join status="1" Source="ann")"},
    LineCase{"JOIN://Ann:0", R"(join status="0" Source="Ann")"},
    LineCase{"probe://", R"(probe Source="")"},
    LineCase{"quit://ann", R"(quit Source="ann")"},
    LineCase{"away://bob+ann:User is busy", R"(away Source="bob" destination="ann" Reason="User is busy")"},
    LineCase{"https://ann+bob:http://10.0.0.7:80/", R"(https source="ann" Destination="bob" address="http://10.0.0.7:80/")"},
    LineCase{"ftp://joe:pw@10.0.0.7:21", R"(ftp Username="joe" Passw="pw" IPaddr="10.0.0.7" Port="21")"},
    LineCase{"public://ann:say \"hi\"\nC:\\", R"(public Source="ann" PrivMessage="say \"hi\"\nC:\\")"},
    LineCase{"public://ann:Grüße", R"(public Source="ann" PrivMessage="Grüße")"},
    LineCase{"public://ann:caf\xe9 \x80", R"(public Source="ann" PrivMessage="café €")"},
    LineCase{"hello", R"(unknown text="hello")"},
    LineCase{"chat://ann:x", R"(unknown text="chat://ann:x")"},
    LineCase{"", R"(unknown text="")"},
    LineCase{"chat://\xff\x01", R"(unknown text="chat://ÿ\u{1}")"}
), tolvex::test::NamedBy<&LineCase::clearBytes>());
// clang-format on

TEST(JsonLine, IsByteForByteWhatQtsJsonWriterMakesOfIt)
{
    // Every kind with fields of every sort, every UTF-16 code unit in a text
    // (lone surrogates included), pairs in both orders, bytes that are no
    // UTF-8.
    QList<QByteArray> clearTexts{"", "probe://", "hello", "chat://\xff\x01\x7f",
                                 "public://ann:caf\xe9 \x80\x9f\xa0"};
    // Both bodies are put behind each prefix. The first repeats the separators, so a field can
    // contain characters that also split fields; the second brings a tab, a line break and U+2028,
    // where a JSON writer has to decide between escaping and copying.
    for (const wire::Kind kind : wire::allKinds()) {
        const QString body = QStringLiteral("a\"b:c+d\\e:f+g:h+i:j+k");
        clearTexts << (wire::prefix(kind) + body).toUtf8();
        clearTexts << (wire::prefix(kind) + QStringLiteral("\u00e9\t:\n+\u2028")).toUtf8();
    }
    QList<QString> texts;
    // The 65536 code units are spread over 256 texts of 256 units each. The counters are int
    // because the end value 0x10000 does not fit into a char16_t, which would wrap to 0 and never
    // end the loop.
    for (int first = 0; first < 0x10000; first += 256) {
        QString text = QStringLiteral("public://ann:");
        for (int unit = first; unit < first + 256; ++unit)
            text += QChar(char16_t(unit));
        texts << text;
    }
    // The ascending blocks above never put a low surrogate right after a high one, so pairs need
    // this text. D83D DE00 is one emoji, the next DE00 has no high half before it, and the last
    // two D83D have no low half after them.
    texts << QStringLiteral("public://ann:") + QChar(0xD83D) + QChar(0xDE00) + QChar(0xDE00) +
                 QChar(0xD83D) + QChar(0xD83D);
    for (const QString& text : texts) {
        // Through the wire's own encoding: lone surrogates become what
        // UTF-8 can carry of them, as for any peer that sends them.
        clearTexts << encodeText(text);
        // And straight as UTF-16 code units read back one byte each.
        QByteArray bytes;
        // Masking leaves the ASCII prefix as it is and turns each block of 256 units into the
        // bytes 00 to FF in order. That sequence cannot be UTF-8, since 80 follows 7F without a
        // lead byte, and it includes a zero byte in the middle of the text.
        for (QChar c : text)
            bytes += char(c.unicode() & 0xff);
        clearTexts << bytes;
    }
    for (const QByteArray& clear : clearTexts) {
        const QByteArray datagram = Scramble(clear);
        // An assertion rather than an expectation: the first difference ends the test, and its
        // clear bytes are given in hex because many of them cannot be printed.
        ASSERT_EQ(formatJsonLine(datagram), test::jsonLineByQt(datagram))
            << clear.toHex().toStdString();
    }
    // Lone surrogates reach the writer only through texts that hold them.
    for (const QString text : {QString(QChar(0xD800)), QString(QChar(0xDFFF)) + u'x',
                               QString(QChar(0xDBFF)), QStringLiteral("a") + QChar(0xDC00)}) {
        // Starts empty for each text, because appendJsonString adds to what the array already
        // holds.
        QByteArray mine;
        appendJsonString(mine, text);
        // The compact document for "a" is {"t":"a"}. Dropping the first five bytes, {"t": , and
        // the closing brace leaves the quoted string alone, which is what appendJsonString has to
        // produce.
        const QByteArray qt = QJsonDocument(QJsonObject{{QStringLiteral("t"), text}})
                                  .toJson(QJsonDocument::Compact)
                                  .sliced(5)
                                  .chopped(1);
        EXPECT_EQ(mine, qt) << text.toStdU16String().size();
    }
}

// Here the line is parsed again and judged by its values, so the order of the members plays no
// part.
TEST(JsonLine, CarriesKindFieldsTextAndTheClearBytes)
{
    struct Case {
        QByteArray clearBytes;
        QString kind;
        QJsonObject fields;
        QString text;
    };
    const Case cases[] = {
        {"privmsg://ann+bob:hi",
         "privmsg",
         {{"Source", "ann"}, {"Destination", "bob"}, {"content", "hi"}},
         "privmsg://ann+bob:hi"},
        {"public://ann:a+b: c:d",
         "public",
         {{"Source", "ann"}, {"PrivMessage", "a+b: c:d"}},
         "public://ann:a+b: c:d"},
        {"public://Жанна:Grüße \"x\"\n\\",
         "public",
         {{"Source", "Жанна"}, {"PrivMessage", "Grüße \"x\"\n\\"}},
         "public://Жанна:Grüße \"x\"\n\\"},
        {"public://ann:caf\xe9",
         "public",
         {{"Source", "ann"}, {"PrivMessage", "café"}},
         "public://ann:café"},
        {"join://ann:1", "join", {{"status", "1"}, {"Source", "ann"}}, "join://ann:1"},
        {"chat://\xff", "unknown", {}, "chat://ÿ"},
        {"", "unknown", {}, ""},
    };
    for (const Case& c : cases) {
        const QByteArray line = formatJsonLine(Scramble(c.clearBytes));
        // One record has to stay on one line for a reader that splits at line breaks. The case
        // with a line break in its message shows that the break is escaped.
        EXPECT_FALSE(line.contains('\n')) << line.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QJsonObject object = document.object();
        EXPECT_EQ(object.value("kind").toString(), c.kind) << line.toStdString();
        EXPECT_EQ(object.value("fields").toObject(), c.fields) << line.toStdString();
        EXPECT_EQ(object.value("text").toString(), c.text) << line.toStdString();
        // The hex member keeps what the text member cannot: "caf" followed by the byte E9 reads as
        // "café" in text, while the hex still ends in e9 and gives the original bytes back.
        EXPECT_EQ(QByteArray::fromHex(object.value("hex").toString().toLatin1()), c.clearBytes)
            << line.toStdString();
        // Together with the four checks above, this rules out extra members.
        EXPECT_EQ(object.size(), 4) << line.toStdString();
    }
}

// The flag means away. A tab separates the nickname from the state, so a tab inside a nickname
// must come out as a backslash and a t, or the line would seem to have three columns. An empty
// list prints nothing, not even a line break.
TEST(Who, PrintsOneEscapedNicknameAndStateALine)
{
    EXPECT_EQ(formatWho({}), QByteArray());
    EXPECT_EQ(formatWho({{"alpha", false}, {"Ann Lee", true}, {"tab\there", false}}),
              QByteArray("alpha\tonline\nAnn Lee\taway\ntab\\there\tonline\n"));
}

// The limit is inclusive: 65507 bytes still give an empty message, and 65508 is the first length
// refused.
TEST(Oversize, NamesTheLengthAndTheLimit)
{
    EXPECT_EQ(oversizeMessage(0), QString());
    EXPECT_EQ(oversizeMessage(65507), QString());
    EXPECT_EQ(oversizeMessage(65508),
              "the message is 65508 bytes long, but one datagram holds at most 65507 bytes");
}

TEST(ConsoleDialogs, WriteEachBoxAsOneLineUnlessQuiet)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(stream, nullptr);
    {
        // The inner scope destroys the dialogs before the stream they write to is closed.
        ConsoleDialogs dialogs(stream);
        dialogs.setQuiet(true);
        // This box must leave no trace in the output; turning quiet off afterwards does not bring
        // it back.
        dialogs.messageBox(nullptr, "Error!\n\ronly one instance of Tolvex is allowed!",
                           "error initializing.");
        dialogs.setQuiet(false);
        dialogs.messageBox(nullptr, "You have been terminated from the network.", "Killed");
        dialogs.errorBox("cannot write\nthe file");
    }
    // A memory stream sets the buffer and size reliably only after a flush or close, so closing
    // comes before reading them. The buffer then belongs to the caller; QByteArray copies it,
    // which is why it can be freed before the comparison.
    std::fclose(stream);
    const QByteArray written(buffer, static_cast<qsizetype>(size));
    std::free(buffer);
    EXPECT_EQ(written, "tolvex-cli: Killed: You have been terminated from the network.\n"
                       "tolvex-cli: cannot write the file\n");
}

} // namespace
