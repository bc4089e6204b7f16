// SPDX-License-Identifier: GPL-3.0-or-later
#include "messaging/WireFormat.h"
#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

#include "FileSizeLimit.h"
#include "TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

using namespace tolvex;
using namespace std::string_view_literals;
using test::fileBytes;
using test::writeFileBytes;

namespace tolvex {
// Lets GoogleTest show the values when a comparison fails.
void PrintTo(const StoredSettings& s, std::ostream* out)
{
    *out << "{nickname \"" << s.nickname.toStdString() << "\", align " << s.align << ", busy \""
         << s.busyMessage.toStdString() << "\", stay on top " << s.stayOnTop << ", port \""
         << s.port.toStdString() << "\", other networks \""
         << s.otherNetworks.join(u'|').toStdString() << "\"}";
}
} // namespace tolvex

namespace {

// The computer name each read() here is given. A result with this nickname shows that the one in
// the file was missing or refused.
const QString Computer = QStringLiteral("DESK 7");

// What the options dialog applies when it finds nothing in the file.
StoredSettings defaults()
{
    // The values go by position: nickname, align, busy text, stay on top, port, other networks.
    // Swapping two members of one type in StoredSettings would still compile and silently change
    // what each list in these tests means.
    return {Computer, true, QStringLiteral("User is busy"), false, QStringLiteral("80"), {}};
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder of its own,
// which QTemporaryDir removes at the end. The file does not exist until a test writes it.
class StoredSettingsFile : public ::testing::Test {
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("tolvex.ini")); }

    // Replaces what an earlier call left, so a loop can play many contents through one path. The
    // check is an EXPECT because an ASSERT can only stand in a function that returns void.
    StoredSettings readFrom(const QByteArray& content)
    {
        EXPECT_TRUE(writeFileBytes(path(), content));
        return StoredSettings::read(path(), Computer);
    }

    QTemporaryDir m_folder;
};

// readAs and writtenAs may differ in letter case ("Align" and "align", "port" and "Port"); they
// still meet in one line, because keys are looked up in any letter case. A null writtenAs marks a
// key that is read but not written, and a null default one whose default depends on the computer.
TEST(SettingsKeys, FormOneTableInTheDialogsOrder)
{
    using namespace settings;
    EXPECT_STREQ(Section, "Common");
    struct Row {
        const char* readAs;
        const char* writtenAs;
        Kind kind;
        const char* defaultValue;
    };
    const Row expected[] = {
        {"Nickname", "Nickname", Kind::Text, nullptr}, // the computer name
        {"Align", "align", Kind::Boolean, "1"},
        {"BusyMsg", nullptr, Kind::Text, "User is busy"},
        {"stay_on_top", "stay_on_top", Kind::Boolean, "0"},
        {"port", "Port", Kind::Text, "80"},
        {"OtherNetworks", "OtherNetworks", Kind::Text, ""},
    };
    // This has to stop the test: the loop runs to the size of AllKeys and indexes expected with
    // it, so a longer table would read past the end.
    ASSERT_EQ(AllKeys.size(), std::size(expected));
    for (std::size_t i = 0; i < AllKeys.size(); ++i) {
        SCOPED_TRACE(expected[i].readAs);
        EXPECT_STREQ(AllKeys[i]->readAs, expected[i].readAs);
        // EXPECT_STREQ takes null pointers, and null equals nothing but null. The null writtenAs
        // of BusyMsg therefore differs from an empty key name.
        EXPECT_STREQ(AllKeys[i]->writtenAs, expected[i].writtenAs);
        EXPECT_EQ(AllKeys[i]->kind, expected[i].kind);
        EXPECT_STREQ(AllKeys[i]->defaultValue, expected[i].defaultValue);
    }
    // The text defaults in the table, as booleans: "1" gives true and "0" gives false.
    EXPECT_TRUE(Align.booleanDefault());
    EXPECT_FALSE(StayOnTop.booleanDefault());
}

TEST_F(StoredSettingsFile, WithoutAFileEverythingHasItsDefault)
{
    EXPECT_EQ(StoredSettings::read(path(), Computer), defaults());
    EXPECT_FALSE(QFileInfo::exists(path())); // reading creates nothing
}

struct ReadCase {
    const char* what;
    std::string_view content;
    StoredSettings expected;
};

TEST_F(StoredSettingsFile, ReadsEveryKeyByItsRules)
{
    const StoredSettings d = defaults();
    // Changes a copy, so d stays as it is for the other cases. A case names just what differs:
    // with align set to false, it still expects "DESK 7", "User is busy" and port "80".
    const auto with = [&](auto change) {
        StoredSettings s = d;
        change(s);
        return s;
    };
    const ReadCase cases[] = {
        {"every key",
         "[Common]\nNickname=ann\nAlign=0\nBusyMsg=Out\nstay_on_top=1\nport=8080\n",
         {"ann", false, "Out", true, "8080", {}}},
        {"the keys as the program writes them",
         "[Common]\nNickname=ann\nalign=0\nstay_on_top=1\nPort=8080\n",
         {"ann", false, "User is busy", true, "8080", {}}},
        {"any letter case",
         "[COMMON]\nNICKNAME=ann\nALIGN=0\nbusymsg=Out\nSTAY_ON_TOP=1\nPORT=8080\n",
         {"ann", false, "Out", true, "8080", {}}},
        {"Align 0 is false", "[Common]\nAlign=0\n", with([](auto& s) { s.align = false; })},
        {"Align 0x0 is false", "[Common]\nAlign=0x0\n", with([](auto& s) { s.align = false; })},
        {"Align abc is the default", "[Common]\nAlign=abc\n", d},
        {"stay_on_top 2 is true", "[Common]\nstay_on_top=2\n",
         with([](auto& s) { s.stayOnTop = true; })},
        {"an empty nickname is empty", "[Common]\nNickname=\n",
         with([](auto& s) { s.nickname = ""; })},
        {"a nickname is taken as it stands, blanks too", "[Common]\nNickname=a very long name\n",
         with([](auto& s) { s.nickname = "a very long name"; })},
        {"a nickname with a colon counts as missing", "[Common]\nNickname=ann:x\nAlign=0\n",
         with([](auto& s) { s.align = false; })},
        {"a nickname with a plus counts as missing", "[Common]\nNickname=a+b\nAlign=0\n",
         with([](auto& s) { s.align = false; })},
        {"so does one with both", "[Common]\nNickname=+:\n", d},
        {"the port is not checked", "[Common]\nport=eighty\n",
         with([](auto& s) { s.port = "eighty"; })},
        {"an empty busy text is empty", "[Common]\nBusyMsg=\n",
         with([](auto& s) { s.busyMessage = ""; })},
        {"other sections do not count", "[Options]\nNickname=ann\nAlign=0\n", d},
        {"the first of duplicate keys and sections",
         "[Common]\nNickname=ann\nNickname=bob\n[X]\n[common]\nNickname=cid\nAlign=0\n",
         with([](auto& s) {
             // Of the three nicknames the first wins. The first [Common] has no Align, so the
             // search goes on to the second section of that name and finds the 0 there; a reader
             // that stopped at the first section would give true.
             s.nickname = "ann";
             s.align = false;
         })},
        {"Windows-1252 text", "[Common]\nBusyMsg=Bin gleich zur\xFC\x63k \x85\n",
         with([](auto& s) { s.busyMessage = "Bin gleich zur\u00FCck \u2026"; })},
        {"UTF-8 text", "[Common]\nNickname=\xC3\x85sa\n",
         with([](auto& s) { s.nickname = "\u00C5sa"; })},
        {"other networks, separated by commas and trimmed",
         "[Common]\nOtherNetworks= 10.1.2.255,files.example ,, 10.9.0.7 ,\n", with([](auto& s) {
             // The commas cut the value into five pieces. Two of them are empty and dropped, the
             // other three lose the blanks around them.
             s.otherNetworks = {"10.1.2.255", "files.example", "10.9.0.7"};
         })},
        {"other networks in any letter case, each entry as written",
         "[common]\notherNETWORKS=Files.Example,nonsense here\n", with([](auto& s) {
             // Letter case is ignored in the key but kept in the value. Entries are not checked
             // for being an address, and a blank inside one stays.
             s.otherNetworks = {"Files.Example", "nonsense here"};
         })},
        {"no other network in an empty value", "[Common]\nOtherNetworks= , \n", d},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readFrom(QByteArray(c.content.data(), qsizetype(c.content.size()))), c.expected);
    }
}

TEST_F(StoredSettingsFile, ANicknameNoJoinCouldCarryCountsAsMissing)
{
    // The file is shared and writable by every user: a nickname too long for
    // "join://" + nickname + ":1" to fit one datagram would make this user
    // vanish from every list. It gives way to the computer name.
    const qsizetype longest = wire::MaxDatagramSize - qsizetype(sizeof("join://:1") - 1);
    struct Case {
        const char* what;
        QByteArray nickname;
        bool kept;
    };
    const Case cases[] = {
        {"the longest that fits", QByteArray(longest, 'x'), true},
        {"one byte more", QByteArray(longest + 1, 'x'), false},
        {"counted in bytes as it is sent", QByteArray("\xE2\x82\xAC").repeated(longest / 3 + 1),
         false},
        {"a million characters", QByteArray(1'000'000, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredSettings read =
            readFrom("[Common]\nNickname=" + c.nickname + "\nPort=81\nAlign=0\n");
        EXPECT_EQ(read.nickname, c.kept ? QString::fromUtf8(c.nickname) : Computer);
        // Just the nickname gives way. The keys after it still count, even behind a line of a
        // million characters.
        EXPECT_EQ(read.port, "81");
        EXPECT_FALSE(read.align);
    }
}

TEST_F(StoredSettingsFile, BadFilesGiveDefaultsForWhatCannotBeRead)
{
    // None of the first four contents holds a [Common] section, so each must read like a file that
    // is not there.
    const StoredSettings d = defaults();
    EXPECT_EQ(readFrom({}), d);
    EXPECT_EQ(readFrom(QByteArray(4096, '\xFF')), d);
    EXPECT_EQ(readFrom(QByteArray(4096, '\0')), d);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the E of "ELF" would become part of \x7F.
    EXPECT_EQ(readFrom("\x7F"
                       "ELF\x02\x01\x01" +
                       QByteArray(200000, '\x90')),
              d);

    // The lines before a NUL byte, or within the size limit, are read.
    StoredSettings head = d;
    // Both files below have Align=0 behind the point where reading stops, so align keeps its
    // default, true. Were it false, reading would have gone too far.
    head.nickname = "ann";
    // The NUL is appended as a char, since a QByteArray made from a literal ends at the first NUL
    // and would lose the rest.
    const auto withNulAfter = QByteArray("[Common]\nNickname=ann\n") + '\0' + "Align=0\n";
    EXPECT_EQ(readFrom(withNulAfter), head);
    EXPECT_EQ(readFrom("[Common]\nNickname=ann\n" + QByteArray(2 * IniFile::MaxFileSize, ';') +
                       "\nAlign=0\n"),
              head);

    // A folder where the file should be.
    ASSERT_TRUE(QFile::remove(path()));
    // mkdir fails while a file has that name, so the file goes first.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("tolvex.ini")));
    EXPECT_EQ(StoredSettings::read(path(), Computer), d);
}

TEST_F(StoredSettingsFile, OkWritesItsKeysInOrder)
{
    ASSERT_TRUE(writeFileBytes(path(), "[Common]\nBusyMsg=Out to lunch\n"));
    IniFile file(path());
    // The busy text differs from the one in the file on purpose: if write() stored it, the
    // comparison of the bytes would show it.
    const StoredSettings values{"ann", false, "Typed but never stored", true, "8080", {}};
    values.write(file);

    // The line already there keeps its place and the four keys follow in the order of the table,
    // under their writtenAs names and with booleans as 0 or 1.
    EXPECT_EQ(fileBytes(path()), "[Common]\nBusyMsg=Out to lunch\nNickname=ann\nalign=0\n"
                                 "stay_on_top=1\nPort=8080\n");
    StoredSettings readBack = values;
    readBack.busyMessage = "Out to lunch";
    EXPECT_EQ(StoredSettings::read(path(), Computer), readBack);

    // The other networks: written comma-separated in their line's place
    // when the list changed; left as a text editor wrote them when it did
    // not, and never added empty.
    ASSERT_TRUE(writeFileBytes(path(), "[Common]\nOtherNetworks= 10.1.2.255 ,files.example\n"));
    // The same list as in the file once its entries are trimmed, so write() has to see it as
    // unchanged and leave the line's odd blanks alone.
    StoredSettings withNetworks = values;
    withNetworks.otherNetworks = {"10.1.2.255", "files.example"};
    withNetworks.write(file);
    EXPECT_EQ(fileBytes(path()), "[Common]\nOtherNetworks= 10.1.2.255 ,files.example\n"
                                 "Nickname=ann\nalign=0\nstay_on_top=1\nPort=8080\n");
    withNetworks.otherNetworks = {"10.9.9.255", "files.example"};
    withNetworks.write(file);
    // The blank after "=" stays from the old line, while the one before the comma goes with the
    // old value.
    EXPECT_EQ(fileBytes(path()), "[Common]\nOtherNetworks= 10.9.9.255,files.example\n"
                                 "Nickname=ann\nalign=0\nstay_on_top=1\nPort=8080\n");
    EXPECT_EQ(StoredSettings::read(path(), Computer).otherNetworks, withNetworks.otherNetworks);
    // An emptied list empties its line but does not remove it.
    withNetworks.otherNetworks = {};
    withNetworks.write(file);
    EXPECT_EQ(fileBytes(path()), "[Common]\nOtherNetworks= \n"
                                 "Nickname=ann\nalign=0\nstay_on_top=1\nPort=8080\n");

    // Without a busy text in the file, none is added.
    ASSERT_TRUE(QFile::remove(path()));
    // The file is gone, so write() creates it, section included.
    values.write(file);
    EXPECT_FALSE(fileBytes(path()).contains("BusyMsg"));
    EXPECT_EQ(StoredSettings::read(path(), Computer).busyMessage, "User is busy");
}

TEST_F(StoredSettingsFile, OkKeepsEveryByteOfTheKeysItDoesNotWrite)
{
    // Found by fuzzing: each "Ok" took one pair of quotes off the busy text,
    // which the program never writes, and dropped the lines without "=".
    const QByteArray original = "; shared\r\n"
                                "[Common]\r\n"
                                "BusyMsg=\"\"gone\"\"\r\n"
                                "not a key\r\n"
                                "Nickname=old\r\n";
    ASSERT_TRUE(writeFileBytes(path(), original));
    StoredSettings values = StoredSettings::read(path(), Computer);
    // Reading takes off one pair of quotes: ""gone"" in the file becomes "gone".
    EXPECT_EQ(values.busyMessage, "\"gone\"");
    values.nickname = "ann";
    IniFile file(path());
    // Twice, because a loss can add up: if write() stored the busy text as read, the first round
    // would leave "gone" in the file and the second gone.
    for (int ok = 0; ok < 2; ++ok) {
        values.write(file);
        EXPECT_EQ(StoredSettings::read(path(), Computer), values);
    }
    // Nickname changes within its own line. The keys the file lacked go to the end of the section,
    // with the \r\n the other lines have.
    EXPECT_EQ(fileBytes(path()), "; shared\r\n"
                                 "[Common]\r\n"
                                 "BusyMsg=\"\"gone\"\"\r\n"
                                 "not a key\r\n"
                                 "Nickname=ann\r\n"
                                 "align=1\r\n"
                                 "stay_on_top=0\r\n"
                                 "Port=80\r\n");
}

TEST_F(StoredSettingsFile, AFailedWriteKeepsTheKeysBeforeItAndStopsTheRest)
{
    const QByteArray original = "[Common]\nBusyMsg=Out\n";
    // The four written keys all differ from their defaults, so reading the file back tells which
    // of them arrived.
    const StoredSettings values{"ann", false, "Out", true, "8080", {}};

    // The file's size after each of the four writes, from a dry run.
    const QString dryRun = m_folder.filePath(QStringLiteral("dry-run.ini"));
    ASSERT_TRUE(writeFileBytes(dryRun, original));
    IniFile dryFile(dryRun);
    // sizes[n] is the size after n writes, and sizes[0] that of the untouched file. The writes
    // below must keep the order of StoredSettings::write(), or the limits would fall in the wrong
    // places. The port needs no entry, as no round lets it through.
    QList<qint64> sizes{original.size()};
    dryFile.writeString("Common", "Nickname", values.nickname);
    sizes << QFileInfo(dryRun).size();
    dryFile.writeBool("Common", "align", values.align);
    sizes << QFileInfo(dryRun).size();
    dryFile.writeBool("Common", "stay_on_top", values.stayOnTop);
    sizes << QFileInfo(dryRun).size();

    // The number of writes that fit: with 2, the nickname and align are stored, stay_on_top fails
    // and the port must not be tried.
    for (int written = 0; written < 4; ++written) {
        SCOPED_TRACE(written);
        ASSERT_TRUE(writeFileBytes(path(), original));
        IniFile file(path());
        {
            // Every file may grow to its size after `written` writes, no further.
            test::FileSizeLimit limit(static_cast<rlim_t>(sizes[written]));
            // Without a working limit every write would succeed and the round would prove nothing.
            ASSERT_TRUE(limit.isActive());
            try {
                values.write(file);
                ADD_FAILURE() << "every write went through";
            } catch (const SettingsWriteError& error) {
                EXPECT_EQ(error.text(), "Unable to write to " + path());
            }
        }
        const StoredSettings stored = StoredSettings::read(path(), Computer);
        // Write number n arrived if written is at least n; otherwise the key is missing and reads
        // as its default.
        EXPECT_EQ(stored.nickname, written > 0 ? values.nickname : Computer);
        EXPECT_EQ(stored.align, written > 1 ? values.align : true);
        EXPECT_EQ(stored.stayOnTop, written > 2 ? values.stayOnTop : false);
        // The default in all four rounds: the port is the last write, and even the round with 3
        // stops before it.
        EXPECT_EQ(stored.port, "80");
        // A failed write must not cost the file what it held before.
        EXPECT_EQ(stored.busyMessage, "Out");
    }
}

} // namespace
