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

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Seeded, so every run sees the same garbage.
QByteArray garbage(qsizetype size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray result(size, Qt::Uninitialized);
    for (char& c : result)
        c = static_cast<char>(byte(generator));
    return result;
}

// Comment lines that fill the file up to exactly `size` bytes.
QByteArray commentPadding(qsizetype size)
{
    QByteArray padding;
    while (padding.size() + 80 < size)
        padding += ';' + QByteArray(78, 'x') + '\n';
    padding += ';' + QByteArray(size - padding.size() - 2, 'x') + '\n';
    return padding;
}

class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("tolvex.ini")); }

    IniFile fileWith(const QByteArray& content)
    {
        EXPECT_TRUE(writeFileBytes(path(), content));
        return IniFile(path());
    }

    QString errorText() const { return QStringLiteral("Unable to write to ") + path(); }

    QTemporaryDir m_folder;
};

struct ReadCase {
    const char* what;
    std::string_view content;
    QString expected;
};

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
        const IniFile file = fileWith(bytesOf(c.content));
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), fallback),
                  c.expected);
    }
}

struct IntegerCase {
    const char16_t* text;
    std::optional<qint32> expected;
};

TEST(SettingsIntegers, ReadDecimalAndHexadecimal)
{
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

struct BoolCase {
    const char* what;
    std::string_view content;
    bool whenDefaultFalse;
    bool whenDefaultTrue;
};

TEST_F(SettingsFile, ReadsBooleansAsIntegers)
{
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
        EXPECT_EQ(file.readBool(QStringLiteral("Common"), QStringLiteral("Align"), false),
                  c.whenDefaultFalse);
        EXPECT_EQ(file.readBool(QStringLiteral("Common"), QStringLiteral("Align"), true),
                  c.whenDefaultTrue);
    }
}

TEST_F(SettingsFile, GivesDefaultsForWhatCannotBeRead)
{
    const QString section = QStringLiteral("Common");
    const QString nickname = QStringLiteral("Nickname");
    const QString fallback = QStringLiteral("fallback");

    // Missing.
    EXPECT_EQ(IniFile(path()).readString(section, nickname, fallback), fallback);
    EXPECT_TRUE(IniFile(path()).readBool(section, nickname, true));
    // Empty.
    EXPECT_EQ(fileWith({}).readString(section, nickname, fallback), fallback);
    // Binary garbage, NUL bytes and all.
    for (unsigned seed = 1; seed <= 8; ++seed) {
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
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(IniFile(fifo).readString(section, nickname, fallback), fallback);
    // A path through a file, as if it were a folder.
    EXPECT_EQ(
        IniFile(path() + QStringLiteral("/tolvex.ini")).readString(section, nickname, fallback),
        fallback);
}

TEST_F(SettingsFile, ReadsTheLinesBeforeBinaryGarbage)
{
    const IniFile file =
        fileWith("[Common]\nNickname=bob\n" + garbage(4096, 7) + "\n[Common]\nPort=81\n");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), {}), "bob");

    // A line with a NUL byte is not read at all: its value would come out cut.
    const IniFile cut = fileWith(bytesOf("[Common]\nPort=81\nNickname=bo\0b\nAlign=0\n"sv));
    EXPECT_EQ(cut.readString(QStringLiteral("Common"), QStringLiteral("Port"), {}), "81");
    EXPECT_EQ(cut.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), "none"), "none");
    EXPECT_TRUE(cut.readBool(QStringLiteral("Common"), QStringLiteral("Align"), true));
}

TEST_F(SettingsFile, ReadsOnlyTheWholeLinesOfTheFirstMebibyte)
{
    const QString section = QStringLiteral("Common");
    const QString port = QStringLiteral("Port");
    const QByteArray head = "[Common]\nNickname=bob\n";

    // Exactly the limit, the last line without a line break: read whole.
    {
        const QByteArray last = "Port=81";
        const IniFile file = fileWith(
            head + commentPadding(IniFile::MaxFileSize - head.size() - last.size()) + last);
        ASSERT_EQ(QFileInfo(path()).size(), IniFile::MaxFileSize);
        EXPECT_EQ(file.readString(section, port, "80"), "81");
    }
    // One byte more: the last line is cut by the limit, so it is not read.
    {
        const QByteArray last = "Port=812";
        const IniFile file = fileWith(
            head + commentPadding(IniFile::MaxFileSize - head.size() - last.size() + 1) + last);
        ASSERT_EQ(QFileInfo(path()).size(), IniFile::MaxFileSize + 1);
        EXPECT_EQ(file.readString(section, port, "80"), "80");
        EXPECT_EQ(file.readString(section, QStringLiteral("Nickname"), {}), "bob");
    }
    // Far beyond the limit: the head is read, the rest is not.
    {
        const IniFile file =
            fileWith(head + commentPadding(3 * IniFile::MaxFileSize) + "Port=81\n");
        EXPECT_EQ(file.readString(section, port, "80"), "80");
        EXPECT_EQ(file.readString(section, QStringLiteral("Nickname"), {}), "bob");
    }
}

TEST_F(SettingsFile, CreatesAMissingFileWithTheKey)
{
    IniFile file(path());
    file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"), QStringLiteral("bob"));
    EXPECT_EQ(fileBytes(path()), "[Common]\nNickname=bob\n");

    file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), false);
    file.writeBool(QStringLiteral("Common"), QStringLiteral("stay_on_top"), true);
    EXPECT_EQ(fileBytes(path()), "[Common]\nNickname=bob\nalign=0\nstay_on_top=1\n");
}

TEST_F(SettingsFile, ReadsBackWhatItWrites)
{
    struct RoundTrip {
        QString written;
        QString readBack;
    };
    const RoundTrip cases[] = {
        {"bob", "bob"},
        {"", ""},
        {"  outer blanks  ", "  outer blanks  "},
        {"\ttab", "\ttab"},
        {"\"quoted\"", "\"quoted\""},
        {"\"", "\""},
        {"a=b ; c # d", "a=b ; c # d"},
        {"[Common]", "[Common]"},
        {"J\u00F6rg \u20AC \U0001F600", "J\u00F6rg \u20AC \U0001F600"},
        // A value stays on its line: no break can start a key or section of its own.
        {"80\n[Other]\nx=1", "80 [Other] x=1"},
        {"cr\rlf\r\n", "cr lf  "},
        {QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("byte"), "nul byte"},
    };
    IniFile file(path());
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        file.writeString(QStringLiteral("Common"), QStringLiteral("Port"), c.written);
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("port"), "default"),
                  c.readBack);
        EXPECT_EQ(file.readString(QStringLiteral("Other"), QStringLiteral("x"), "none"), "none");
        EXPECT_EQ(fileBytes(path()).count('\n'), 2);
    }
    file.writeBool(QStringLiteral("Common"), QStringLiteral("Align"), true);
    EXPECT_TRUE(file.readBool(QStringLiteral("Common"), QStringLiteral("align"), false));
    file.writeBool(QStringLiteral("Common"), QStringLiteral("Align"), false);
    EXPECT_FALSE(file.readBool(QStringLiteral("Common"), QStringLiteral("align"), true));
}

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
    file.writeBool(QStringLiteral("Common"), QStringLiteral("align"), true);

    const QByteArray written = fileBytes(path());
    const QList<QByteArray> lines = written.split('\n');
    // Every comment, section and untouched key is still there, in its order.
    qsizetype from = 0;
    for (const char* line :
         {"; Tolvex settings, shared by every user", "; of this machine", "[Other]", "x=1",
          "; about the program's own section", "[COMMON]", "; who we are", "Nickname=old",
          // SimpleIni writes the values of one key together.
          "Nickname=second", "align=1", "BusyMsg=Gone fishing", "legacy=J\xF6rg", "[Empty]",
          "[Last]", "y=2", "; BusyMsg=commented out", "; at the very end"}) {
        SCOPED_TRACE(line);
        const qsizetype at = lines.indexOf(QByteArray(line), from);
        EXPECT_GE(at, from);
        from = at + 1;
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 2], "; at the very end");
    // The key is spelled as written now, and only once.
    EXPECT_FALSE(written.contains("Align="));
    EXPECT_EQ(written.count("align="), 1);

    // Writing a key that stands twice leaves one, where the first one was.
    file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"), QStringLiteral("new"));
    const QByteArray rewritten = fileBytes(path());
    EXPECT_EQ(rewritten.count("Nickname="), 1);
    EXPECT_LT(rewritten.indexOf("Nickname=new"), rewritten.indexOf("align=1"));
    EXPECT_TRUE(rewritten.endsWith("; at the very end\n"));
    EXPECT_EQ(file.readString(QStringLiteral("Other"), QStringLiteral("X"), {}), "1");
    EXPECT_EQ(file.readString(QStringLiteral("Last"), QStringLiteral("y"), {}), "2");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("legacy"), {}), "J\u00F6rg");
}

TEST_F(SettingsFile, KeepsAnUnclosedSectionNameAsAComment)
{
    IniFile file = fileWith("[Common]\nPort=81\n[Other\nNickname=old\n");
    file.writeString(QStringLiteral("Common"), QStringLiteral("Nickname"), QStringLiteral("new"));
    const QByteArray once = fileBytes(path());
    EXPECT_EQ(once.count('['), 2);
    EXPECT_TRUE(once.contains("\n;[Other\n"));
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), {}), "new");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Port"), {}), "81");
}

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
    for (std::string_view content : files) {
        SCOPED_TRACE(std::string(content));
        IniFile file = fileWith(bytesOf(content));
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
        EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Nickname"), {}), "ann");
    }
}

TEST_F(SettingsFile, AddsTheSectionWhenTheFileHasNone)
{
    IniFile file = fileWith("; only a note\n[Other]\nx=1\n; closing note\n");
    file.writeString(QStringLiteral("Common"), QStringLiteral("Port"), QStringLiteral("81"));
    const QByteArray written = fileBytes(path());
    EXPECT_TRUE(written.startsWith("; only a note\n"));
    EXPECT_TRUE(written.contains("; closing note\n"));
    EXPECT_TRUE(written.contains("[Common]\nPort=81\n"));
    EXPECT_EQ(file.readString(QStringLiteral("Other"), QStringLiteral("x"), {}), "1");
    EXPECT_EQ(file.readString(QStringLiteral("Common"), QStringLiteral("Port"), {}), "81");
}

TEST_F(SettingsFile, KeepsTheSignatureAndTheFileMode)
{
    IniFile withSignature = fileWith("\xEF\xBB\xBF[Common]\nPort=80\n");
    withSignature.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                              QStringLiteral("81"));
    EXPECT_EQ(fileBytes(path()), "\xEF\xBB\xBF[Common]\nPort=81\n");

    // The file every user may write stays writable for every user.
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0666), 0);
    withSignature.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                              QStringLiteral("82"));
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
}

TEST_F(SettingsFile, RefusesToWriteWhatItCouldNotReadWhole)
{
    struct Refusal {
        const char* what;
        QString target;
        QByteArray content; // what the target holds, when it is a file
    };
    const QString folder = m_folder.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    const QString fifo = m_folder.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QByteArray huge = "[Common]\nNickname=bob\n" + commentPadding(IniFile::MaxFileSize);
    const QByteArray withNul = bytesOf("[Common]\nNickname=bob\n\0\nx=1\n"sv);
    const QByteArray nearlyFull = "[Common]\n" + commentPadding(IniFile::MaxFileSize - 20);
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
        try {
            file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                             QStringLiteral("a rather long port text of thirty"));
            ADD_FAILURE() << "the write went through";
        } catch (const SettingsWriteError& error) {
            EXPECT_EQ(error.text(), QStringLiteral("Unable to write to ") + c.target);
            EXPECT_EQ(error.fileName(), c.target);
            EXPECT_EQ(QString::fromUtf8(error.what()), error.text());
        }
        if (!c.content.isNull()) {
            EXPECT_EQ(fileBytes(c.target), c.content);
        }
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath(QStringLiteral("none"))));
}

// Whether a write went through.
bool succeeds(const std::function<void()>& write)
{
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
    if (geteuid() != 0) {
        EXPECT_EQ(chmod(folderName.constData(), 0555), 0);
        const bool written = succeeds(write);
        EXPECT_EQ(chmod(folderName.constData(), 0755), 0);
        return written;
    }
    EXPECT_EQ(chmod(folderName.constData(), 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(2);
        _exit(succeeds(write) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsFile, WritesNoFileOutsideItsFolderThroughALink)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.ini"));
    const QByteArray victimText = "[Common]\nPort=1\n";
    const QString inside = m_folder.filePath(QStringLiteral("real.ini"));
    const QString missingOutside = elsewhere.filePath(QStringLiteral("created.ini"));
    // Everything but the settings folder may be written by the writing user.
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere.path()).constData(), 0777), 0);

    struct LinkCase {
        const char* what;
        QString target;
        bool followed;
    };
    const LinkCase cases[] = {
        {"a link to a file in another folder", victim, false},
        {"a relative link that climbs out", QDir(m_folder.path()).relativeFilePath(victim), false},
        {"a link to a link that leads out", QStringLiteral("hop.ini"), false},
        {"a link out to a file that is not there yet", missingOutside, false},
        {"a link to another file of the folder", QStringLiteral("real.ini"), true},
    };
    const QString hop = m_folder.filePath(QStringLiteral("hop.ini"));
    ASSERT_TRUE(QFile::link(victim, hop));

    for (bool folderWritable : {true, false}) {
        for (const LinkCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (folderWritable ? "" : ", in place"));
            ASSERT_TRUE(writeFileBytes(victim, victimText));
            ASSERT_TRUE(writeFileBytes(inside, victimText));
            for (const QString& file : {victim, inside})
                ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0666), 0);
            QFile::remove(path());
            ASSERT_TRUE(QFile::link(c.target, path()));

            IniFile file(path());
            const auto write = [&] {
                file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                                 QStringLiteral("81"));
            };
            const bool written = folderWritable
                                     ? succeeds(write)
                                     : succeedsWithoutFolderRights(m_folder.path(), write);
            EXPECT_EQ(written, c.followed);
            EXPECT_EQ(fileBytes(victim), victimText);
            EXPECT_FALSE(QFileInfo::exists(missingOutside));
            EXPECT_TRUE(QFileInfo(path()).isSymLink());
            EXPECT_EQ(fileBytes(inside), c.followed ? "[Common]\nPort=81\n" : victimText);
        }
    }
}

TEST_F(SettingsFile, LosesNothingWhenTheSystemRefusesTheWrite)
{
    const QByteArray original = "; note\n[Common]\nNickname=bob\nPort=80\n";
    IniFile file = fileWith(original);
    {
        test::FileSizeLimit limit(static_cast<rlim_t>(original.size()));
        ASSERT_TRUE(limit.isActive());
        EXPECT_THROW(file.writeString(QStringLiteral("Common"), QStringLiteral("Port"),
                                      QStringLiteral("8080")),
                     SettingsWriteError);
    }
    EXPECT_EQ(fileBytes(path()), original);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"tolvex.ini"});
}

} // namespace
