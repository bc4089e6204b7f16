// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniFile.h"

#include "FileSizeLimit.h"
#include "TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <string_view>

using namespace tolvex;
using namespace std::string_view_literals;
using test::fileBytes;
using test::writeFileBytes;

namespace {

// The length comes from the view, so content given with the sv suffix keeps what follows a NUL
// byte. A view made from a plain literal ends at the first NUL.
QByteArray bytesOf(std::string_view text)
{
    // With the pointer alone QByteArray would measure the text itself and stop at the first NUL,
    // and the tests for NUL bytes would get shortened files.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Seeded, so every run sees the same garbage.
QByteArray garbage(qsizetype size, unsigned seed)
{
    // The engine's numbers for a seed are fixed by the standard, but the way the distribution maps
    // them is not, so another standard library may give other bytes for the same seed.
    std::mt19937 generator(seed);
    // The range includes both ends, so NUL and the bytes from 0x80 up turn up too. The type is int
    // because the distribution is not defined for character types.
    std::uniform_int_distribution<int> byte(0, 255);
    // The bytes start without a value, which is fine only because the loop below sets each one
    // before the array is read.
    QByteArray result(size, Qt::Uninitialized);
    for (char& c : result)
        c = static_cast<char>(byte(generator));
    return result;
}

// Comment lines that fill the file up to exactly `size` bytes.
QByteArray commentPadding(qsizetype size)
{
    // Full lines take 80 bytes: the semicolon, 78 letters and the line break. For a size of 200
    // the loop stops at 160, and the last line fills the other 40 with a semicolon, 38 letters and
    // the break.
    QByteArray padding;
    // The strict comparison leaves 1 to 80 bytes for the last line: a size of 160 stops at 80, not
    // at 160, so the line after the loop still has room.
    while (padding.size() + 80 < size)
        padding += ';' + QByteArray(78, 'x') + '\n';
    // The remainder must be at least 2, since the shortest comment line is a semicolon and a line
    // break. A remainder of 1 would make the result one byte too long, so callers pick sizes that
    // avoid it.
    padding += ';' + QByteArray(size - padding.size() - 2, 'x') + '\n';
    return padding;
}

// Each test gets a temporary folder of its own, removed with its content when the fixture goes.
// There is no settings file in it until a test calls fileWith or writes through an IniFile, which
// the tests for missing files rely on.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("tolvex.ini")); }

    // Puts the content on disk before the IniFile is made. Repeated calls in a test use the same
    // path and replace the file, so a test should be done with one IniFile before it asks for the
    // next.
    IniFile fileWith(const QByteArray& content)
    {
        // An ASSERT would not compile here, as it returns without a value and this function
        // returns an IniFile. A failed write is therefore reported, and the test goes on.
        EXPECT_TRUE(writeFileBytes(path(), content));
        return IniFile(path());
    }

    QString errorText() const { return QStringLiteral("Unable to write to ") + path(); }

    QTemporaryDir m_folder;
};

// The content is a whole settings file; expected is what Nickname in [Common] reads as when the
// default is "fallback".
struct ReadCase {
    const char* what;
    std::string_view content;
    QString expected;
};

// All cases ask for the same key with the same default, so only the file's content makes the
// difference. The default occurs in no file, which tells a key that was not found ("fallback")
// from one that is there but empty ("").
TEST_F(SettingsFile, ReadsTextsByTheClassicRules)
{
    const QString fallback = QStringLiteral("fallback");
    const ReadCase cases[] = {
        {"a missing key gives the default", "[Common]\nPort=81\n", fallback},
        {"a missing section gives the default", "[Other]\nNickname=bob\n", fallback},
        {"a key before any section is in no section", "Nickname=bob\n[Common]\n", fallback},
        {"an empty value is the empty text", "[Common]\nNickname=\n", ""},
        {"a blank value is the empty text", "[Common]\nNickname=   \n", ""},
        {"keys ignore letter case", "[Common]\nNICKNAME=bob\n", "bob"},
        {"sections ignore letter case", "[cOMMON]\nNickname=bob\n", "bob"},
        {"blanks around names and values go", "[ Common ]\n  Nickname  =  bob smith \t\n",
         "bob smith"},
        {"enclosing quotes go, blanks inside stay", "[Common]\nNickname=\"  bob  \"\n", "  bob  "},
        {"a lone quote stays", "[Common]\nNickname=\"\n", "\""},
        {"equals signs and semicolons belong to the value", "[Common]\nNickname=a=b ; c\n",
         "a=b ; c"},
        {"comment lines are no keys", "[Common]\n;Nickname=x\n# Nickname=y\nNickname=z\n", "z"},
        {"the first of two equal keys counts", "[Common]\nNickname=first\nnickname=second\n",
         "first"},
        {"the first of two equal sections counts",
         "[Common]\nNickname=first\n[Other]\nx=1\n[COMMON]\nNickname=second\n", "first"},
        {"sections of one name are one section", "[Common]\nPort=1\n[Common]\nNickname=second\n",
         "second"},
        {"CR LF line breaks", "[Common]\r\nNickname=bob\r\nPort=81\r\n", "bob"},
        {"a UTF-8 signature is no part of the section name", "\xEF\xBB\xBF[Common]\nNickname=bob\n",
         "bob"},
        {"no line break at the end", "[Common]\nNickname=bob", "bob"},
        {"UTF-8 values", "[Common]\nNickname=J\xC3\xB6rg \xE2\x82\xAC\n", "J\u00F6rg \u20AC"},
        {"values that are no UTF-8 are Windows-1252", "[Common]\nNickname=J\xF6rg \x80\x9F\n",
         "J\u00F6rg \u20AC\u0178"},
        {"junk lines are skipped", "[Common]\njunk line\n=no key\nNickname=bob\n", "bob"},
        {"an unclosed section name is no section", "[Common]\n[Other\nNickname=bob\n", "bob"},
        {"an unclosed section name on the first line", "\xEF\xBB\xBF [Common\nNickname=bob\n",
         fallback},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is written anew for each case, so nothing of the case before can answer the
        // read.
        const IniFile file = fileWith(bytesOf(c.content));
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), fallback),
                  c.expected);
    }
}

// The text is UTF-16 so that digits outside ASCII can be given; an expected nullopt means that the
// text is no integer at all, which is not the same as zero.
struct IntegerCase {
    const char16_t* text;
    std::optional<qint32> expected;
};

// Calls the parser directly, without a file, so a failure here is one of number parsing and not of
// finding or trimming the value.
TEST(SettingsIntegers, ReadDecimalAndHexadecimal)
{
    // Hexadecimal covers all 32 bits and wraps: 0xFFFFFFFF is 4294967295, less 2^32 gives -1.
    // Decimal does not wrap, so 2147483648 is refused while 0x80000000 gives INT_MIN. The limit is
    // on the value, not the number of digits: 0x000000001 has nine and is 1, 0x100000000 needs a
    // 33rd bit. A sign may stand in front of the prefix but not after it.
    const IntegerCase cases[] = {
        {u"0", 0},
        {u"1", 1},
        {u"2", 2},
        {u"007", 7},
        {u"+7", 7},
        {u"-1", -1},
        {u"-0", 0},
        {u" \t12\t ", 12},
        {u"0x0", 0},
        {u"0X1f", 31},
        {u"$ff", 255},
        {u"$FF", 255},
        {u"-$1", -1},
        {u"-0x10", -16},
        {u"0x000000001", 1},
        {u"0xFFFFFFFF", -1},
        {u"0x80000000", INT_MIN},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        // Not integers.
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u"abc", std::nullopt},
        {u"true", std::nullopt},
        {u"1.0", std::nullopt},
        {u"1e3", std::nullopt},
        {u"1a", std::nullopt},
        {u"1 2", std::nullopt},
        {u"- 1", std::nullopt},
        {u"--1", std::nullopt},
        {u"+-1", std::nullopt},
        {u"0x", std::nullopt},
        {u"$", std::nullopt},
        {u"0x-1", std::nullopt},
        {u"$+1", std::nullopt},
        {u"0x1g", std::nullopt},
        {u"0b1", std::nullopt},
        {u"x1", std::nullopt},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"0x100000000", std::nullopt},
        {u"99999999999999999999999999", std::nullopt},
        {u"\u0661", std::nullopt}, // an Arabic-Indic digit one
        {u"\uFF11", std::nullopt}, // a fullwidth digit one
    };
    for (const IntegerCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(readIntegerValue(text), c.expected);
    }
}

// The same key is read with both defaults. Where the two results differ, the default came through;
// where they are equal, the file decided.
struct BoolCase {
    const char* what;
    std::string_view content;
    bool whenDefaultFalse;
    bool whenDefaultTrue;
};

// Zero in any notation is false and other integers are true, -1 included. A text that is no
// integer gives the default, so the word "false" reads as true when the default is true.
TEST_F(SettingsFile, ReadsBooleansAsIntegers)
{
    // In the case with quoted blanks the reader takes off the quotes and keeps the blanks, and it
    // is the integer parser that ignores them: the value is first " 0 " and then 0.
    const BoolCase cases[] = {
        {"missing", "[Common]\n", false, true},
        {"1", "[Common]\nAlign=1\n", true, true},
        {"0", "[Common]\nAlign=0\n", false, false},
        {"any other integer is true", "[Common]\nAlign=2\n", true, true},
        {"negative", "[Common]\nAlign=-1\n", true, true},
        {"hexadecimal zero", "[Common]\nAlign=0x0\n", false, false},
        {"dollar hexadecimal", "[Common]\nAlign=$10\n", true, true},
        {"no integer gives the default", "[Common]\nAlign=abc\n", false, true},
        {"empty gives the default", "[Common]\nAlign=\n", false, true},
        {"words give the default", "[Common]\nAlign=false\n", false, true},
        {"quoted blanks are ignored", "[Common]\nAlign=\" 0 \"\n", false, false},
        {"the key's letter case does not matter", "[COMMON]\nalign=0\n", false, false},
        {"the first of two keys counts", "[Common]\nAlign=0\nALIGN=1\n", false, false},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile file = fileWith(bytesOf(c.content));
        // One default alone would not do: "Align=abc" with the default false looks just like a
        // stored 0.
        EXPECT_EQ(file.readBool(QStringLiteral("Common"), QStringLiteral("Align"), false),
                  c.whenDefaultFalse);
        EXPECT_EQ(file.readBool(QStringLiteral("Common"), QStringLiteral("Align"), true),
                  c.whenDefaultTrue);
    }
}

// The order matters. The first two reads need a folder without a settings file, and the last one
// needs the regular file that the fileWith calls have left at path(), so that it can be used as if
// it were a folder.
TEST_F(SettingsFile, GivesDefaultsForWhatCannotBeRead)
{
    const QString section = QStringLiteral("Common");
    const QString nickname = QStringLiteral("Nickname");
    const QString fallback = QStringLiteral("fallback");

    // Missing.
    EXPECT_EQ(IniFile(path()).readString(section, nickname, fallback), fallback);
    // The default is true because false could also come from a failed read that forgot the
    // default.
    EXPECT_TRUE(IniFile(path()).readBool(section, nickname, true));
    // Empty.
    EXPECT_EQ(fileWith({}).readString(section, nickname, fallback), fallback);
    // Binary garbage, NUL bytes and all.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        // Each seed gives 64 KiB, with about 256 NUL bytes among them (65536 / 256), so the reader
        // meets NUL bytes early as well as bytes that are not UTF-8.
        SCOPED_TRACE(seed);
        EXPECT_EQ(fileWith(garbage(64 * 1024, seed)).readString(section, nickname, fallback),
                  fallback);
    }
    // A folder, and a FIFO that nobody writes to (reading it would block).
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(IniFile(m_folder.filePath(QStringLiteral("folder")))
                  .readString(section, nickname, fallback),
              fallback);
    const QString fifo = m_folder.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally waits for a writer, so if the reader stopped checking
    // what kind of file it has, this test would hang instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(IniFile(fifo).readString(section, nickname, fallback), fallback);
    // A path through a file, as if it were a folder.
    EXPECT_EQ(
        IniFile(path() + QStringLiteral("/tolvex.ini")).readString(section, nickname, fallback),
        fallback);
}

// Reading ends at the first line with a NUL byte: what stands in front of it counts, that line and
// the ones after it do not.
TEST_F(SettingsFile, ReadsTheLinesBeforeBinaryGarbage)
{
    // The parts are joined as QByteArray, so the NUL bytes of the garbage stay in the content.
    const IniFile file =
        fileWith("[Common]\nNickname=bob\n" + garbage(4096, 7) + "\n[Common]\nPort=81\n");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), {}), "bob");

    // A line with a NUL byte is not read at all: its value would come out cut.
    const IniFile cut = fileWith(bytesOf("[Common]\nPort=81\nNickname=bo\0b\nAlign=0\n"sv));
    // The three reads stand for the lines before, at and after the NUL byte. Port comes from the
    // file and Nickname gives its default instead of a shortened "bo".
    EXPECT_EQ(cut.readString(QStringLiteral("Common"), QStringLiteral("Port"), {}), "81");
    EXPECT_EQ(cut.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), "none"), "none");
    // The file says Align=0 below the NUL byte, which would read as false; true shows that the
    // default was used and the line was not reached.
    EXPECT_TRUE(cut.readBool(QStringLiteral("Common"), QStringLiteral("Align"), true));
}

// The three files differ in where Port stands: just inside the limit, one byte across it and far
// behind it. Port's default of 80 is in none of the files, so it shows that the line was not
// taken.
TEST_F(SettingsFile, ReadsOnlyTheWholeLinesOfTheFirstMebibyte)
{
    const QString section = QStringLiteral("Common");
    const QString port = QStringLiteral("Port");
    const QByteArray head = "[Common]\nNickname=bob\n";

    // Exactly the limit, the last line without a line break: read whole.
    {
        // The padding is the limit less the head and the 7 bytes of this line, so the file ends
        // exactly at the limit.
        const QByteArray last = "Port=81";
        const IniFile file = fileWith(
            head + commentPadding(IniFile::MaxFileSize - head.size() - last.size()) + last);
        // Guards the set-up: if the padding came out a byte off, the read below would test another
        // case than the one meant.
        ASSERT_EQ(QFileInfo(path()).size(), IniFile::MaxFileSize);
        EXPECT_EQ(file.readString(section, port, "80"), "81");
    }
    // One byte more: the last line is cut by the limit, so it is not read.
    {
        // This line has 8 bytes and the file one byte more than the limit, so the first
        // MaxFileSize bytes end in "Port=81". That looks like a proper line with a believable
        // value, which is why a last line cut by the limit has to be dropped.
        const QByteArray last = "Port=812";
        const IniFile file = fileWith(
            head + commentPadding(IniFile::MaxFileSize - head.size() - last.size() + 1) + last);
        ASSERT_EQ(QFileInfo(path()).size(), IniFile::MaxFileSize + 1);
        EXPECT_EQ(file.readString(section, port, "80"), "80");
        EXPECT_EQ(file.readString(section, QStringLiteral("Nickname"), {}), "bob");
    }
    // Far beyond the limit: the head is read, the rest is not.
    {
        // The padding alone is three times the limit. Nickname still has to be found, so a file
        // that is too long is read in part and not rejected.
        const IniFile file =
            fileWith(head + commentPadding(3 * IniFile::MaxFileSize) + "Port=81\n");
        EXPECT_EQ(file.readString(section, port, "80"), "80");
        EXPECT_EQ(file.readString(section, QStringLiteral("Nickname"), {}), "bob");
    }
}

// Nothing is at path() yet. With no line break in the file to copy, the new lines end in LF.
TEST_F(SettingsFile, CreatesAMissingFileWithTheKey)
{
    IniFile file(path());
    file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"), QStringLiteral("bob"));
    EXPECT_EQ(fileBytes(path()), "[Common]\nNickname=bob\n");

    // Both keys are new and go to the end of the section in the order of the calls. Booleans are
    // stored as 0 and 1, and the same IniFile object takes one write after the other.
    file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), false);
    file.writeBool(QStringLiteral("Common"), QStringLiteral("stay_on_top"), true);
    EXPECT_EQ(fileBytes(path()), "[Common]\nNickname=bob\nalign=0\nstay_on_top=1\n");
}

// Reading gives back the written text except for line breaks and NUL, each of which turns into one
// blank: "cr\rlf\r\n" ends in two blanks, one for the CR and one for the LF.
TEST_F(SettingsFile, ReadsBackWhatItWrites)
{
    struct RoundTrip {
        QString written;
        QString readBack;
    };
    // Most of these would lose something if stored bare: outer blanks are trimmed and one pair of
    // enclosing quotes is taken off by the reader. The text with NUL is put together from a QChar
    // because a literal would end there.
    const RoundTrip cases[] = {
        {"bob", "bob"},
        {"", ""},
        {"  outer blanks  ", "  outer blanks  "},
        {"\ttab", "\ttab"},
        {"\"quoted\"", "\"quoted\""},
        {"\"\"twice quoted\"\"", "\"\"twice quoted\"\""},
        {"\" half", "\" half"},
        {"\"", "\""},
        {"\"\"", "\"\""},
        {"a=b ; c # d", "a=b ; c # d"},
        {"; all comment", "; all comment"},
        {"# all comment", "# all comment"},
        {"[Common]", "[Common]"},
        {"<<<END", "<<<END"},
        {"J\u00F6rg \u20AC \U0001F600", "J\u00F6rg \u20AC \U0001F600"},
        // Letters that would be Windows-1252 bytes of a UTF-8 text.
        {"\u00C3\u00B6", "\u00C3\u00B6"},
        // A value stays on its line: no break can start a key or section of its own.
        {"80\n[Other]\nx=1", "80 [Other] x=1"},
        {"cr\rlf\r\n", "cr lf  "},
        {QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("byte"), "nul byte"},
    };
    // A new file, and one in Windows-1252 with CR LF line breaks and a closing
    // comment: what each of them holds besides stays.
    const QByteArray legacy = "[Common]\r\nBusyMsg=zur\xFC"
                              "ck\r\n; note\r\n";
    // The legacy text above is split after \xFC because a hexadecimal escape takes all the
    // hexadecimal digits that follow, and the "c" of "ck" is one.
    for (const QByteArray& start : {QByteArray(), legacy}) {
        if (start.isEmpty())
            QFile::remove(path());
        IniFile file = fileWith(start);
        // The file is not reset between the cases. The first one adds the three keys and the later
        // ones replace their lines, so both ways of writing are covered and a leftover of an
        // earlier value would show.
        for (const RoundTrip& c : cases) {
            SCOPED_TRACE(c.written.toStdString() + (start.isEmpty() ? "" : ", Windows-1252 file"));
            // Port is written first and read after two more writes, so a later write that changed
            // its line, for instance by taking off its quotes, is noticed.
            file.writeString(QStringLiteral("Common"), QStringLiteral("Port"), c.written);
            // Another key written after it must not change it.
            file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"), c.written);
            file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), false);
            // The default is a word so that a written empty text, which must read as empty, is not
            // mistaken for a missing key.
            EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("port"), "default"),
                      c.readBack);
            EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("nickname"), {}),
                      c.readBack);
            // The value "80\n[Other]\nx=1" would create this very section and key if its line
            // breaks reached the file.
            EXPECT_EQ(file.readString(QStringLiteral("Other"), QStringLiteral("x"), "none"),
                      "none");
            const QByteArray bytes = fileBytes(path());
            if (start.isEmpty()) {
                // Four lines: the section, Port, Nickname and align. A line break let through from
                // a value, or a key added twice instead of replaced, would raise the count.
                EXPECT_EQ(bytes.count('\n'), 4);
            } else {
                // The first part of the legacy file, with its single byte FC, has to stay as it
                // was even after a value that needs UTF-8 was written below it. The new keys go
                // between BusyMsg and the closing comment.
                EXPECT_TRUE(bytes.startsWith(legacy.first(legacy.indexOf("; note"))));
                EXPECT_TRUE(bytes.endsWith("\r\n; note\r\n"));
                // The file may hold both encodings by now, so this only works if the encoding is
                // decided for each value and not once for the file.
                EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("BusyMsg"), {}),
                          "zur\u00FC"
                          "ck");
            }
        }
        file.writeBool(QStringLiteral("Common"), QStringLiteral("Align"), true);
        // Each default is the opposite of the value just written, so a key that was not found
        // cannot pass for a correct read.
        EXPECT_TRUE(file.readBool(QStringLiteral("Common"), QStringLiteral("align"), false));
        file.writeBool(QStringLiteral("Common"), QStringLiteral("Align"), false);
        EXPECT_FALSE(file.readBool(QStringLiteral("Common"), QStringLiteral("align"), true));
    }
}

// The reader takes one pair of quotes off, so BusyMsg reads as "gone" with quotes still around it.
// A writer that stored what it had read would lose a pair with each save, so other keys' lines
// must be kept as bytes.
TEST_F(SettingsFile, KeepsAValueInQuotesWhileOtherKeysAreWritten)
{
    // Found by fuzzing: the quotes of the busy text went one pair per write.
    const QByteArray original = "[Common]\nBusyMsg=\"\"gone\"\"\nNickname=old\n";
    IniFile file = fileWith(original);
    // Three rounds, as a loss of one pair per write shows in the first and would have eaten both
    // pairs after two. From the second round on, both keys exist and are replaced, so the file
    // must not grow.
    for (int round = 0; round < 3; ++round) {
        file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"),
                         QStringLiteral("new"));
        file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), true);
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("BusyMsg"), {}),
                  "\"gone\"");
    }
    EXPECT_EQ(fileBytes(path()), "[Common]\nBusyMsg=\"\"gone\"\"\nNickname=new\nalign=1\n");
}

// Five writes go into one file, each on top of the last, and the result is compared whole.
// Together they cover replacing a line, adding to a section with content, adding to an empty one
// and adding a section.
TEST_F(SettingsFile, KeepsEverythingElseInTheFile)
{
    const QByteArray original = "; Tolvex settings, shared by every user\n"
                                "; of this machine\n"
                                "\n"
                                "[Other]\n"
                                "x=1\n"
                                "; about the program's own section\n"
                                "[COMMON]\n"
                                "; who we are\n"
                                "Nickname=old\n"
                                "Align=0\n"
                                "BusyMsg=Gone fishing\n"
                                "Nickname=second\n"
                                "legacy=J\xF6rg\n"
                                "[Empty]\n"
                                "[Last]\n"
                                "y=2\n"
                                "; BusyMsg=commented out\n"
                                "; at the very end\n";
    IniFile file = fileWith(original);
    // Replaces the line Align=0 where it stands; the line takes the spelling of the call, while
    // the header [COMMON] keeps its own.
    file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), true);
    // Of the two Nickname lines only the first changes, as it is the one the reader uses.
    file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"), QStringLiteral("new"));
    // Port is new and goes below the legacy line, the last one of its section.
    file.writeString(QStringLiteral("Common"), QStringLiteral("Port"), QStringLiteral("8080"));
    // [Empty] has no lines of its own, so the key goes right below the header, found in spite of
    // the other letter case.
    file.writeString(QStringLiteral("empty"), QStringLiteral("k"), QStringLiteral("v"));
    // No such section exists, so it is added at the very end, below the closing comments.
    file.writeString(QStringLiteral("New"), QStringLiteral("z"), QStringLiteral("3"));

    EXPECT_EQ(fileBytes(path()), "; Tolvex settings, shared by every user\n"
                                 "; of this machine\n"
                                 "\n"
                                 "[Other]\n"
                                 "x=1\n"
                                 "; about the program's own section\n"
                                 "[COMMON]\n"
                                 "; who we are\n"
                                 "Nickname=new\n"
                                 "align=1\n"
                                 "BusyMsg=Gone fishing\n"
                                 "Nickname=second\n"
                                 "legacy=J\xF6rg\n"
                                 "Port=8080\n"
                                 "[Empty]\n"
                                 "k=v\n"
                                 "[Last]\n"
                                 "y=2\n"
                                 "; BusyMsg=commented out\n"
                                 "; at the very end\n"
                                 "[New]\n"
                                 "z=3\n");
    // The writes must not have made any old value unreadable. These reads also use other letter
    // case than the file, and the legacy value still decodes from its single byte F6.
    EXPECT_EQ(file.readString(QStringLiteral("Other"), QStringLiteral("X"), {}), "1");
    EXPECT_EQ(file.readString(QStringLiteral("Last"), QStringLiteral("y"), {}), "2");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("nickname"), {}), "new");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("legacy"), {}), "J\u00F6rg");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("BusyMsg"), {}),
              "Gone fishing");
}

// The section written to is always Common. The key and the value are UTF-8 here, whatever encoding
// the file has, and after is the complete file expected.
struct WriteCase {
    const char* what;
    std::string_view before;
    const char* key;
    const char* value;
    std::string_view after;
};

// Each case is one write into a fresh file. Comparing all the bytes catches changes that reading
// would not show, such as other line breaks, lost comments or recoded values.
TEST_F(SettingsFile, WritesTheKeysLineAndKeepsEveryOtherByte)
{
    const WriteCase cases[] = {
        {"LF", "[Common]\nNickname=old\nPort=80\n", "Port", "81",
         "[Common]\nNickname=old\nPort=81\n"},
        {"CR LF", "[Common]\r\nNickname=old\r\nPort=80\r\n", "Port", "81",
         "[Common]\r\nNickname=old\r\nPort=81\r\n"},
        {"a new key takes the file's line break", "[Common]\r\nNickname=old\r\n", "align", "1",
         "[Common]\r\nNickname=old\r\nalign=1\r\n"},
        {"a new key ends as the line before it", "[Common]\rNickname=a\n\n[Other]\n", "Port", "81",
         "[Common]\rNickname=a\nPort=81\n\n[Other]\n"},
        {"lone CR, no break at the end", "[Common]\rNickname=bob\rPort=81", "align", "0",
         "[Common]\rNickname=bob\rPort=81\ralign=0"},
        {"no break at the end, replaced", "[Common]\nPort=80", "Port", "81", "[Common]\nPort=81"},
        {"the key's own blanks stay, its old trailing blanks go",
         "[Common]\n  Nickname \t=  old  \nPort=80\n", "Nickname", "new",
         "[Common]\n  Nickname \t=  new\nPort=80\n"},
        {"an empty value's blanks go", "[Common]\nPort=   \n", "Port", "81", "[Common]\nPort=81\n"},
        {"an emptied value written empty again stays as it is", "[Common]\nNickname= \n",
         "Nickname", "", "[Common]\nNickname= \n"},
        {"the key is spelled as written", "[Common]\nAlign=0\n", "align", "1",
         "[Common]\nalign=1\n"},
        {"the section keeps its spelling", "[ cOMMON ] ; ours\nPort=80\n", "Port", "81",
         "[ cOMMON ] ; ours\nPort=81\n"},
        {"the first of duplicate keys is written, the other stays",
         "[Common]\nNickname=first\nnickname=second\n", "Nickname", "new",
         "[Common]\nNickname=new\nnickname=second\n"},
        {"duplicate sections: the key where it stands",
         "[Common]\nPort=1\n[Other]\nx=1\n[COMMON]\nNickname=old\n", "Nickname", "new",
         "[Common]\nPort=1\n[Other]\nx=1\n[COMMON]\nNickname=new\n"},
        {"duplicate sections: a new key goes to the first",
         "[Common]\nPort=1\n[Other]\nx=1\n[COMMON]\nNickname=old\n", "align", "1",
         "[Common]\nPort=1\nalign=1\n[Other]\nx=1\n[COMMON]\nNickname=old\n"},
        {"lines without \"=\" stay and count as the section's",
         "[Common]\njunk line\n=no key\nNickname=old\nmore junk\n", "Port", "81",
         "[Common]\njunk line\n=no key\nNickname=old\nmore junk\nPort=81\n"},
        {"comments and blanks in front of the next section stay with it",
         "[Common]\nNickname=a\n\n; about Other\n[Other]\nx=1\n", "Port", "81",
         "[Common]\nNickname=a\nPort=81\n\n; about Other\n[Other]\nx=1\n"},
        {"a commented-out key is no key", "[Common]\n; Port=1\n", "Port", "81",
         "[Common]\nPort=81\n; Port=1\n"},
        {"an unclosed section name is a comment", "[Common]\nPort=81\n[Other\nNickname=old\n",
         "Nickname", "new", "[Common]\nPort=81\n[Other\nNickname=new\n"},
        {"a key before every section is in none", "Port=1\n[Common]\n", "Port", "81",
         "Port=1\n[Common]\nPort=81\n"},
        {"another section's key is no match", "[Other]\nPort=1\n[Common]\nPort=2\n", "Port", "81",
         "[Other]\nPort=1\n[Common]\nPort=81\n"},
        {"a missing section goes at the end", "; note\n[Other]\nx=1\n; closing note\n", "Port",
         "81", "; note\n[Other]\nx=1\n; closing note\n[Common]\nPort=81\n"},
        {"a missing section after a last line without break", "[Other]\r\nx=1", "Port", "81",
         "[Other]\r\nx=1\r\n[Common]\r\nPort=81"},
        {"an empty file", "", "Port", "81", "[Common]\nPort=81\n"},
        {"a signature alone", "\xEF\xBB\xBF", "Port", "81", "\xEF\xBB\xBF[Common]\nPort=81\n"},
        {"a signature stays", "\xEF\xBB\xBF[Common]\r\nPort=80\r\n", "Port", "J\u00F6rg",
         "\xEF\xBB\xBF[Common]\r\nPort=J\xC3\xB6rg\r\n"},
        {"a UTF-8 file gets UTF-8", "[Common]\nBusyMsg=\xE2\x82\xAC\n", "Nickname", "J\u00F6rg",
         "[Common]\nBusyMsg=\xE2\x82\xAC\nNickname=J\xC3\xB6rg\n"},
        {"a Windows-1252 file gets Windows-1252", "[Common]\nBusyMsg=\x80\n", "Nickname",
         "J\u00F6rg \u20AC", "[Common]\nBusyMsg=\x80\nNickname=J\xF6rg \x80\n"},
        {"unless the value has no Windows-1252 bytes", "[Common]\nBusyMsg=\x80\n", "Nickname",
         "\U0001F600", "[Common]\nBusyMsg=\x80\nNickname=\xF0\x9F\x98\x80\n"},
        {"or they would read as another text", "[Common]\nBusyMsg=\x80\n", "Nickname",
         "\u00C3\u00B6", "[Common]\nBusyMsg=\x80\nNickname=\xC3\x83\xC2\xB6\n"},
        {"quotes that the reader would take off", "[Common]\nBusyMsg=\"\"gone\"\"\n", "Port",
         "\"80\"", "[Common]\nBusyMsg=\"\"gone\"\"\nPort=\"\"80\"\"\n"},
        {"outer blanks", "[Common]\n", "Port", " 80\t", "[Common]\nPort=\" 80\t\"\n"},
        {"a lone quote needs none", "[Common]\n", "Port", "\"", "[Common]\nPort=\"\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile file = fileWith(bytesOf(c.before));
        file.writeString(QStringLiteral("Common"), QString::fromUtf8(c.key),
                         QString::fromUtf8(c.value));
        EXPECT_EQ(fileBytes(path()), bytesOf(c.after));
        // The bytes alone would not prove that the reader agrees with the writer on quotes and
        // encoding, so the value is read back as well.
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QString::fromUtf8(c.key), {}),
                  QString::fromUtf8(c.value));
    }
}

// A name that the reader would split, trim or take for something else is refused before the file
// is touched. Otherwise the write would seem to work, the value would not be found again, and
// another line might appear in its place.
TEST_F(SettingsFile, RefusesNamesThatWouldNotReadBackAsThemselves)
{
    const QByteArray original = "[Common]\nPort=80\n";
    // Examples: "a=b" would read as the key "a", "; Port" as a comment, " Port" without its blank,
    // and a line break would split the line in two. For sections, "Com]mon" would be closed after
    // "Com". An empty name is refused for both.
    const std::pair<const char*, const char*> names[] = {
        {"Common", ""},       {"Common", "a=b"},    {"Common", "; Port"}, {"Common", "# Port"},
        {"Common", "[Port"},  {"Common", " Port"},  {"Common", "Port\t"}, {"Common", "Po\nrt"},
        {"Common", "Po\rrt"}, {"", "Port"},         {"Com]mon", "Port"},  {" Common", "Port"},
        {"Common\n", "Port"}, {"Com\rmon", "Port"},
    };
    for (const auto& [section, key] : names) {
        SCOPED_TRACE(testing::Message() << '[' << section << "] " << key);
        IniFile file = fileWith(original);
        // The value is harmless, so the exception can only be due to the names.
        EXPECT_THROW(file.writeString(QString::fromUtf8(section), QString::fromUtf8(key),
                                      QStringLiteral("81")),
                     SettingsWriteError);
        EXPECT_EQ(fileBytes(path()), original);
    }
    // This name is not in the table because a const char* ends at the first NUL: "Po\0rt" would
    // arrive as "Po", a name that is allowed.
    IniFile file = fileWith(original);
    EXPECT_THROW(file.writeString(QStringLiteral("Common"),
                                  QStringLiteral("Po") + QChar(u'\0') + QStringLiteral("rt"),
                                  QStringLiteral("81")),
                 SettingsWriteError);
    EXPECT_EQ(fileBytes(path()), original);
}

// The first round may add lines, the second only finds them again. That holds only if the search
// for a key and the choice of where to add one treat an unclosed section name alike; if they did
// not, each round could add the keys once more.
TEST_F(SettingsFile, WritesTheSameBytesAgainAfterAStrayUnclosedSectionName)
{
    // Each write is what the options dialog's "Ok" does: four keys. A second
    // "Ok" with the same values must leave the file as the first one left it.
    const std::string_view files[] = {
        "[Common]\nPort=81\n[Other\nNickname=old\n",
        "[Common]\nNickname=a\n[Other",
        "[Common\nNickname=bob\n",
        "[x\rNickname=b\r",
        "[Common]\r\n[x\r\nNickname=a\r\n",
        "  [Other  \nPort=1\n",
        "[Common]\nNickname=a\n[ Other ;x\nPort=2\n",
        "\xEF\xBB\xBF[x\n[Common]\nNickname=z\n",
        "; a note\n[Other\n; another\n",
    };
    // In "[Common\nNickname=bob\n" no section is open, so the first round adds a [Common] at the
    // end, and the second must find the keys there instead of adding another.
    for (std::string_view content : files) {
        SCOPED_TRACE(std::string(content));
        IniFile file = fileWith(bytesOf(content));
        // The calls write through the same IniFile both times, with the same values in the same
        // order.
        const auto okPressed = [&] {
            file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"),
                             QStringLiteral("ann"));
            file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), true);
            file.writeBool(QStringLiteral("Common"), QStringLiteral("stay_on_top"), false);
            file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                             QStringLiteral("80"));
        };
        okPressed();
        const QByteArray first = fileBytes(path());
        okPressed();
        EXPECT_EQ(fileBytes(path()), first);
        // Two rounds that both changed nothing would also leave equal bytes, so this makes sure
        // that the value really arrived.
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), {}), "ann");
    }
}

// Two things about the file that reading its keys does not show: the three bytes in front of the
// first section and the permissions.
TEST_F(SettingsFile, KeepsTheSignatureAndTheFileMode)
{
    IniFile withSignature = fileWith("\xEF\xBB\xBF[Common]\nPort=80\n");
    withSignature.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                              QStringLiteral("81"));
    EXPECT_EQ(fileBytes(path()), "\xEF\xBB\xBF[Common]\nPort=81\n");

    // The file every user may write stays writable for every user.
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0666), 0);
    // A save that puts a new file in the place of the old one gets that new file's own mode, so
    // the old mode has to be carried over for this to hold.
    withSignature.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                              QStringLiteral("82"));
    // The word struct is needed because stat is also the name of the function called below.
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &status), 0);
    // The mask takes off the file type, which st_mode holds too, and keeps the permission, set-ID
    // and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0666u);
}

// A writer that works from an incomplete read would drop the rest of the file when it saves. Such
// targets must give an error and stay as they are.
TEST_F(SettingsFile, RefusesToWriteWhatItCouldNotReadWhole)
{
    struct Refusal {
        const char* what;
        QString target;
        // A null array means that the test writes nothing to the target, as for the folder, the
        // FIFO and the paths that cannot exist.
        QByteArray content; // what the target holds, when it is a file
    };
    const QString folder = m_folder.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    const QString fifo = m_folder.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // The padding alone is as long as the limit, so the lines in front of it bring the file over.
    const QByteArray huge = "[Common]\nNickname=bob\n" + commentPadding(IniFile::MaxFileSize);
    // The sv suffix keeps the bytes after the NUL; a plain literal would give a file without one,
    // and the write would go through.
    const QByteArray withNul = bytesOf("[Common]\nNickname=bob\n\0\nx=1\n"sv);
    // The section line has 9 bytes and the padding is 20 short of the limit, which leaves 11. The
    // line to be added has 39: "Port=", a value of 33 and the line break. So this file can be read
    // whole, but its new content could not be.
    const QByteArray nearlyFull = "[Common]\n" + commentPadding(IniFile::MaxFileSize - 20);
    // The order matters: the path through a file needs the regular file that the first three cases
    // leave at path().
    const Refusal cases[] = {
        {"a file over the size limit", path(), huge},
        {"a file with a NUL byte", path(), withNul},
        {"a file the write would take over the size limit", path(), nearlyFull},
        {"a folder", folder, {}},
        {"a FIFO", fifo, {}},
        {"a file in a missing folder", m_folder.filePath(QStringLiteral("none/tolvex.ini")), {}},
        {"a path through a file", path() + QStringLiteral("/tolvex.ini"), {}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.content.isNull()) {
            ASSERT_TRUE(writeFileBytes(c.target, c.content));
        }
        IniFile file(c.target);
        // Caught by hand and not with EXPECT_THROW, because the message and the file name in the
        // exception are checked as well.
        try {
            file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                             QStringLiteral("a rather long port text of thirty"));
            ADD_FAILURE() << "the write went through";
        } catch (const SettingsWriteError& error) {
            // The error names the path as it was given, also where the failure lies in a folder
            // above it, so the user sees the file that was asked for.
            EXPECT_EQ(error.text(), QStringLiteral("Unable to write to ") + c.target);
            EXPECT_EQ(error.fileName(), c.target);
            EXPECT_EQ(QString::fromUtf8(error.what()), error.text());
        }
        // For a regular file, a refusal has to leave all the bytes in place, including those
        // beyond the limit or behind the NUL.
        if (!c.content.isNull()) {
            EXPECT_EQ(fileBytes(c.target), c.content);
        }
    }
    // A failed write must neither replace the folder with a file nor create the missing folder on
    // the way.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath(QStringLiteral("none"))));
}

// Whether a write went through.
bool succeeds(const std::function<void()>& write)
{
    // Only SettingsWriteError counts as a refusal. Any other exception goes on to the caller, so
    // an unexpected failure is not taken for the expected one.
    try {
        write();
        return true;
    } catch (const SettingsWriteError&) {
        return false;
    }
}

// Runs a write as a user who may write the settings file but not its folder, as
// every desktop user does with the installed file: as root (who may write every
// folder) in a child process of the user nobody, otherwise with the folder made
// read-only for the time of the write. True when the write went through.
bool succeedsWithoutFolderRights(const QString& folder, const std::function<void()>& write)
{
    const QByteArray folderName = QFile::encodeName(folder);
    // Permission bits do not hold root back, so a read-only folder would prove nothing there;
    // hence the two ways.
    if (geteuid() != 0) {
        // Without the write bit nothing in the folder can be created, renamed or removed, but an
        // existing file can still be written if its own mode allows it.
        EXPECT_EQ(chmod(folderName.constData(), 0555), 0);
        const bool written = succeeds(write);
        // Given back at once: the next case has to remove and create links in the folder, and the
        // temporary folder has to be deleted at the end.
        EXPECT_EQ(chmod(folderName.constData(), 0755), 0);
        return written;
    }
    // A temporary folder is made for its owner alone. The user nobody needs to read and enter it
    // to reach the file, but gets no right to write in it.
    EXPECT_EQ(chmod(folderName.constData(), 0755), 0);
    // The child works on its own copy of the memory, so the parent learns of the write only
    // through the files and the exit status.
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        // The order is needed: once the user ID is given up, the process may no longer change its
        // groups. Exit status 2 keeps a failed change of user apart from a refused write, which is
        // 1.
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(2);
        // With _exit the child runs no destructors and no further tests. A normal return would let
        // it carry on with the test and delete the temporary folder the parent still uses.
        _exit(succeeds(write) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended normally, so that is asked first.
    // Status 2 fails the test, as the write was then never tried.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A link at the settings path is followed only to a file of the same folder. The cases run once
// with a writable folder and once without, since a writer may go another way when it cannot create
// files beside the target.
TEST_F(SettingsFile, WritesNoFileOutsideItsFolderThroughALink)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.ini"));
    const QByteArray victimText = "[Common]\nPort=1\n";
    const QString inside = m_folder.filePath(QStringLiteral("real.ini"));
    const QString missingOutside = elsewhere.filePath(QStringLiteral("created.ini"));
    // Everything but the settings folder may be written by the writing user.
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere.path()).constData(), 0777), 0);

    // The target is the text of the link and may be relative; followed tells whether the write
    // must go through and reach the file behind it.
    struct LinkCase {
        const char* what;
        QString target;
        bool followed;
    };
    // The link to hop.ini looks harmless, as its target is in the folder, but hop.ini itself leads
    // to the other one. So the end of the chain counts, not the first step.
    const LinkCase cases[] = {
        {"a link to a file in another folder", victim, false},
        {"a relative link that climbs out", QDir(m_folder.path()).relativeFilePath(victim), false},
        {"a link to a link that leads out", QStringLiteral("hop.ini"), false},
        {"a link out to a file that is not there yet", missingOutside, false},
        {"a link to another file of the folder", QStringLiteral("real.ini"), true},
    };
    // Made once and kept for all the cases, since no case may change or replace it.
    const QString hop = m_folder.filePath(QStringLiteral("hop.ini"));
    ASSERT_TRUE(QFile::link(victim, hop));

    for (bool folderWritable : {true, false}) {
        for (const LinkCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (folderWritable ? "" : ", in place"));
            // Both files start each case with the same text, so a change by an earlier case cannot
            // hide or fake one here.
            ASSERT_TRUE(writeFileBytes(victim, victimText));
            ASSERT_TRUE(writeFileBytes(inside, victimText));
            // Writable for everyone, so that a refusal comes from where the link leads and not
            // from the rights on the file.
            for (const QString& file : {victim, inside})
                ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0666), 0);
            // Removes the link of the case before and not the file it points to. It has to go
            // first, because QFile::link does not replace an existing name.
            QFile::remove(path());
            ASSERT_TRUE(QFile::link(c.target, path()));

            IniFile file(path());
            const auto write = [&] {
                file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                                 QStringLiteral("81"));
            };
            // The folder's rights are changed only around the write; the set-up above and the
            // checks below need the usual ones.
            const bool written = folderWritable
                                     ? succeeds(write)
                                     : succeedsWithoutFolderRights(m_folder.path(), write);
            EXPECT_EQ(written, c.followed);
            // Checked in every case, since an exception alone would not show that nothing had been
            // written before it was thrown.
            EXPECT_EQ(fileBytes(victim), victimText);
            EXPECT_FALSE(QFileInfo::exists(missingOutside));
            // The link has to be there still, even after a successful write: a save that renamed a
            // new file over path() would turn it into a regular file and leave real.ini with the
            // old value.
            EXPECT_TRUE(QFileInfo(path()).isSymLink());
            EXPECT_EQ(fileBytes(inside), c.followed ? "[Common]\nPort=81\n" : victimText);
        }
    }
}

// The new content is two bytes longer than the old, "8080" for "80", so a limit of the old size of
// 37 bytes cannot hold the 39 needed. A writer that emptied the file first would have lost the
// user's settings by then.
TEST_F(SettingsFile, LosesNothingWhenTheSystemRefusesTheWrite)
{
    const QByteArray original = "; note\n[Common]\nNickname=bob\nPort=80\n";
    IniFile file = fileWith(original);
    {
        // The limit lives in a block of its own, so that it covers the write and not the checks
        // that follow.
        test::FileSizeLimit limit(static_cast<rlim_t>(original.size()));
        // Without an active limit the write would just succeed, and the failure below would point
        // at the wrong cause.
        ASSERT_TRUE(limit.isActive());
        EXPECT_THROW(file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                                      QStringLiteral("8080")),
                     SettingsWriteError);
    }
    EXPECT_EQ(fileBytes(path()), original);
    // A second file begun beside the settings file and left there after the failure would show as
    // another name in this list.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"tolvex.ini"});
}

} // namespace
