// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"
#include "TempFiles.h"
#include "TestNames.h"

#include "web/SharePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

// googletest looks for PrintTo in the namespace of the argument's type. Qt can be built inside a
// namespace of its own, and these macros put the function there; otherwise they expand to nothing.
QT_BEGIN_NAMESPACE
// Pages print as text in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tolvex;
using web::ShareEntry;

namespace {

// The page as a browser receives it, written out here piece by piece so that
// a change to any fixed text shows.
const QByteArray Head =
    "<html><head><title>TWS - Tolvex Web Sharing</title>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
    "<body bgcolor=\"#9999AA\" link=\"#DDDDDD\" vlink=\"#FFFFFF\" text=\"#FFFFFF\">"
    "<font face=\"Verdana\"><table border=\"1\" width=\"100%\">  <tr>    </font>"
    "<td width=\"100%\" align=\"center\"><h3 align=\"center\"><big><font face=\"Verdana\"><font"
    "    color=\"#000000\">TolveX! - Web Interface </font><br>    <font color=\"#000000\">Web "
    "Sharing for LAN</h></font></font></big></h3>    </td>"
    "    <font face=\"Verdana\">  </tr></table><p align=\"center\">&nbsp;</p>"
    "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" align=\"center\" "
    "bgcolor=\"#999999\"style=\"border-left: thin solid rgb(0,0,0); border-right: thin solid "
    "rgb(0,0,0); border-top: thin solid rgb(0,0,0); border-bottom: thin none rgb(0,0,0)\">"
    "  <tr>    <td align=\"left\">Last updated: "
    "12:34:56"
    "</td>  </tr></table>"
    "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" align=\"center\" "
    "style=\"border: thin solid rgb(0,0,0)\"> <tr bgcolor=\"#555588\">\r\n";

// Everything after the last file line. It holds a single line break, at its very end, and
// fileLinesOf relies on that to drop the foot as one line.
QByteArray foot(int count, long long kilobytes)
{
    return "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" "
           "align=\"center\" bgcolor=\"#999999\" style=\"border-left: thin solid rgb(0,0,0); "
           "border-right: thin solid rgb(0,0,0); border-top: thin none rgb(0,0,0); "
           "border-bottom: thin solid rgb(0,0,0)\"><tr><font face=\"Verdana\"><td "
           "align=\"left\">Total files shared: " +
           QByteArray::number(count) + "</font></td><td align=\"right\">The total filesize is : " +
           QByteArray::number(kilobytes) +
           "kB</td></tr></table><p>&nbsp;</p><table cellpadding=\"0\" width=\"60%\" "
           "cellspacing=\"0\" border=\"0\" align=\"center\"bgcolor=\"#999999\" style=\"border: "
           "thin solid rgb(0,0,0)\">  <tr>    <font face=\"Verdana\"><td "
           "align=\"left\"></font><font face=\"Verdana\">Additional sharings on this computer: "
           "(this is not implemented, so please ignore it...)</font></td>  </tr></table>"
           "<a href=\"file://computer/d\">\\\\computer\\d</a> | "
           "<a href=\"file://computer/e\">\\\\computer\\e</a> | "
           "<a href=\"file://computer/f\">\\\\computer\\f</a> | "
           "<br><br>21: File transfer protocol (FTP)<br>80: World Wide Web Server (WWW) <br>"
           "</font></p></body></html>\r\n";
}

// Takes the name twice, as link target and as shown text, both already encoded. The tests thus
// spell out the expected escapes and do not repeat the encoding they check.
QByteArray fileLine(const char* colour, const QByteArray& target, const QByteArray& shown,
                    long long kilobytes)
{
    return QByteArray("<tr bgcolor=\"") + colour + "\"> <td> <a href=\"" + target + "\">" + shown +
           "</A> </td><td align=right> <font face=\"Verdana\" color=\"#000000\">" +
           QByteArray::number(kilobytes) + "</font>Kb</td> </tr>\r\n";
}

// The same time is written into Head as plain text, so the two must change together.
const QString Time = QStringLiteral("12:34:56");

/// The file lines of a page, each with its line end: everything between its
/// head line and its foot line.
QList<QByteArray> fileLinesOf(const QByteArray& page)
{
    // A page of head, one file and foot splits into four parts, the last one empty because the
    // page ends with a line break. Without that final break removeLast would take the foot
    // instead.
    QList<QByteArray> lines = page.split('\n');
    lines.removeLast(); // after the final line end
    for (QByteArray& line : lines)
        line.append('\n');
    // Skips the head at index 0 and stops before the foot: of three lines one is left, of two
    // none.
    return lines.mid(1, lines.size() - 2);
}

} // namespace

// The two smallest pages are compared byte for byte. In the second, 2048 bytes give 2 in both the
// line and the total, and the space becomes %20 in the link but stays a space in the text.
TEST(SharePage, EmptyAndOneFilePagesAreExactlyTheirPieces)
{
    EXPECT_EQ(web::composeSharePage(Time, {}), Head + foot(0, 0));
    EXPECT_EQ(web::composeSharePage(Time, {{QStringLiteral("a b.txt"), 2048}}),
              Head + fileLine("#7777BB", "a%20b.txt", "a b.txt", 2) + foot(1, 2));
}

TEST(SharePage, HeadUpToTheTimeIsOfItsKnownLength)
{
    const QByteArray page = web::composeSharePage(Time, {});
    // sizeof counts the closing null of the literal, so 15 - 1 adds the 14 characters of the
    // label, and the sum is the offset of the first character of the time. A missing label would
    // give -1 + 14 = 13 and fail.
    EXPECT_EQ(page.indexOf("Last updated: ") + qsizetype(sizeof "Last updated: ") - 1, 844);
}

// One row of the table. The expected lines leave out head and foot; count and totalKilobytes go
// into the expected foot.
struct PageCase {
    const char* what;
    std::vector<ShareEntry> entries;
    QList<QByteArray> lines; // the file lines, in order
    int count;
    // Worked out from the sum of the bytes, not from the rounded lines: three files of 600 bytes
    // show 0 each, but 1800 / 1024 gives 1. A sum too large for 64 bits stops at the largest
    // value, so two files of that size show the same figure as one.
    long long totalKilobytes;
};

class SharePageLines : public testing::TestWithParam<PageCase> {};

// Head, foot and file lines are checked apart, so a failure tells which part differs. The list
// comparison also covers the order, the row colours and any line too many.
TEST_P(SharePageLines, ShowsEveryFileInOrderWithItsSizeAndTheTotals)
{
    const PageCase& c = GetParam();
    const QByteArray page = web::composeSharePage(Time, c.entries);
    EXPECT_TRUE(page.startsWith(Head)) << c.what;
    EXPECT_TRUE(page.endsWith(foot(c.count, c.totalKilobytes))) << c.what;
    EXPECT_EQ(fileLinesOf(page), c.lines) << c.what;
}

// These two lengths lie on either side of the limit for shown names: 85 characters appear whole,
// while 86 appear as the first 85 and three dots.
const QString Name85 = QString(85, QLatin1Char('n'));
const QString Name86 = QString(86, QLatin1Char('n'));
// 84 letters and a character beyond the basic plane: 85 characters, 86 UTF-16 units.
const QString Emoji85 = QString(84, QLatin1Char('e')) + QString::fromUcs4(U"\U0001F600");
// The LL suffix makes the whole product 64 bits wide, as 3221225472 does not fit a 32-bit int.
// Twice this value is also beyond the unsigned 32-bit range.
const long long ThreeGiB = 3LL * 1024 * 1024 * 1024;
// The largest size a file system reports (a sparse file can have it).
const long long Largest = std::numeric_limits<std::int64_t>::max();

// Link and text are encoded differently. The link carries UTF-8 bytes as percent escapes, so é is
// %C3%A9, while the text has the single Latin-1 byte E9 or, outside Latin-1, a numeric reference.
// Shortening counts characters before they are escaped: 84 letters followed by "&bc" keep the
// ampersand as the 85th character, written out as the full &#38; before the dots.
INSTANTIATE_TEST_SUITE_P(
    Table, SharePageLines,
    testing::Values(
        PageCase{"1023 bytes show 0", {{"a", 1023}}, {fileLine("#7777BB", "a", "a", 0)}, 1, 0},
        PageCase{"three of 600 bytes: 0 each, 1 in all",
                 {{"a", 600}, {"b", 600}, {"c", 600}},
                 {fileLine("#7777BB", "a", "a", 0), fileLine("#555588", "b", "b", 0),
                  fileLine("#7777BB", "c", "c", 0)},
                 3,
                 1},
        PageCase{"colours alternate from the first",
                 {{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}},
                 {fileLine("#7777BB", "1", "1", 0), fileLine("#555588", "2", "2", 0),
                  fileLine("#7777BB", "3", "3", 0), fileLine("#555588", "4", "4", 0)},
                 4,
                 0},
        PageCase{"85 characters show whole",
                 {{Name85, 0}},
                 {fileLine("#7777BB", Name85.toLatin1(), Name85.toLatin1(), 0)},
                 1,
                 0},
        PageCase{"86 characters: the first 85, then ...; the link is whole",
                 {{Name86, 0}},
                 {fileLine("#7777BB", Name86.toLatin1(), Name85.toLatin1() + "...", 0)},
                 1,
                 0},
        PageCase{"a character beyond the basic plane counts once",
                 {{Emoji85, 0}, {Emoji85 + QLatin1Char('x'), 0}},
                 {fileLine("#7777BB", QByteArray(84, 'e') + "%F0%9F%98%80",
                           QByteArray(84, 'e') + "&#128512;", 0),
                  fileLine("#555588", QByteArray(84, 'e') + "%F0%9F%98%80x",
                           QByteArray(84, 'e') + "&#128512;...", 0)},
                 2,
                 0},
        PageCase{"an escape is never cut",
                 {{QString(84, QLatin1Char('a')) + QStringLiteral("&bc"), 0}},
                 {fileLine("#7777BB", QByteArray(84, 'a') + "%26bc",
                           QByteArray(84, 'a') + "&#38;...", 0)},
                 1,
                 0},
        PageCase{"names are text, never markup, and their links work",
                 {{QStringLiteral("<script>alert(1)</script>.txt"), 10},
                  {QStringLiteral("a\"b.txt"), 10},
                  {QStringLiteral("it's & more.txt"), 10},
                  {QStringLiteral("100%.txt"), 10},
                  {QStringLiteral("a+b#c?.txt"), 10}},
                 {fileLine("#7777BB", "%3Cscript%3Ealert%281%29%3C%2Fscript%3E.txt",
                           "&#60;script&#62;alert(1)&#60;/script&#62;.txt", 0),
                  fileLine("#555588", "a%22b.txt", "a&#34;b.txt", 0),
                  fileLine("#7777BB", "it%27s%20%26%20more.txt", "it&#39;s &#38; more.txt", 0),
                  fileLine("#555588", "100%25.txt", "100%.txt", 0),
                  fileLine("#7777BB", "a%2Bb%23c%3F.txt", "a+b#c?.txt", 0)},
                 5,
                 0},
        PageCase{"Latin-1 as it is, any other script as references",
                 {{QStringLiteral("été.txt"), 0}, {QStringLiteral("日本 Ωμέγα.txt"), 0}},
                 {fileLine("#7777BB", "%C3%A9t%C3%A9.txt", "\xe9t\xe9.txt", 0),
                  fileLine("#555588", "%E6%97%A5%E6%9C%AC%20%CE%A9%CE%BC%CE%AD%CE%B3%CE%B1.txt",
                           "&#26085;&#26412; &#937;&#956;&#941;&#947;&#945;.txt", 0)},
                 2,
                 0},
        PageCase{"2 GiB and more with their real size",
                 {{"big", ThreeGiB}, {"more", 2 * ThreeGiB}},
                 {fileLine("#7777BB", "big", "big", 3 * 1024 * 1024),
                  fileLine("#555588", "more", "more", 6 * 1024 * 1024)},
                 2,
                 9 * 1024 * 1024},
        PageCase{"a total beyond 64 bits stays at the largest figure",
                 {{"sparse", Largest}, {"sparser", Largest}},
                 {fileLine("#7777BB", "sparse", "sparse", Largest / 1024),
                  fileLine("#555588", "sparser", "sparser", Largest / 1024)},
                 2,
                 Largest / 1024}),
    tolvex::test::NamedBy<&PageCase::what>());

// The page declares iso-8859-1, which has no byte for these characters, so the time needs the same
// treatment as a file name: U+6642 becomes &#26178; and the angle brackets are escaped too.
TEST(SharePage, TimeOutsideLatin1IsWrittenAsReferences)
{
    const QByteArray page = web::composeSharePage(QStringLiteral("15時04分05秒 <x>"), {});
    EXPECT_TRUE(page.contains("Last updated: 15&#26178;04&#20998;05&#31186; &#60;x&#62;</td>"));
}

TEST(SharePage, LastUpdatedIsTheTimeOfDayInTheLocalesLongFormat)
{
    // An afternoon hour tells the 24-hour form from the 12-hour one, and the single-digit minute
    // and second show whether zeros are padded.
    const QTime time(15, 4, 5);
    struct Case {
        const char* locale;
        QString expected;
    };
    for (const Case& c :
         {Case{"C", QStringLiteral("15:04:05")}, Case{"de_DE", QStringLiteral("15:04:05")},
          Case{"en_US", QStringLiteral("3:04:05 PM")}}) {
        const QString text = web::lastUpdatedText(time, QLocale(QString::fromLatin1(c.locale)));
        // The long format may name the time zone; it never holds the date.
        EXPECT_TRUE(text.startsWith(c.expected)) << c.locale << ": " << text.toStdString();
        // The year stands in for a date here: a format that included today's date with a
        // four-digit year would be caught by it.
        EXPECT_FALSE(text.contains(QString::number(QDate::currentDate().year())))
            << c.locale << ": " << text.toStdString();
    }
}

// --- the folder ------------------------------------------------------------

class ShareFolder : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The name may lead into a subfolder, but that must exist already, as opening a file creates
    // no folders. A failed ASSERT here leaves this helper only; the calling test is marked as
    // failed and goes on.
    void makeFile(const QString& name, qint64 size) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_TRUE(file.resize(size)); // sparse: no disk taken
    }
    QString folder() const { return m_dir.path(); }

    // googletest builds a new fixture for each test, so each starts with an empty folder, which is
    // removed with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

/// Sorted, so that tests do not depend on the order the system lists in.
std::vector<ShareEntry> sorted(std::vector<ShareEntry> entries)
{
    // Names are unique within a folder, so comparing them alone settles the order. The comparison
    // goes by character code, which puts ".hidden" before "a.txt".
    std::sort(entries.begin(), entries.end(),
              [](const ShareEntry& a, const ShareEntry& b) { return a.name < b.name; });
    return entries;
}

// Hidden files count as files and are listed. Neither the subfolder nor the file inside it may
// appear, so the listing must not descend.
TEST_F(ShareFolder, ListsTheFilesDirectlyInItButNoFolders)
{
    makeFile(QStringLiteral("a.txt"), 1023);
    makeFile(QStringLiteral("b.bin"), 2048);
    makeFile(QStringLiteral(".hidden"), 1);
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("sub/deeper")));
    makeFile(QStringLiteral("sub/inside.txt"), 5);

    EXPECT_EQ(sorted(web::listShareFolder(folder())),
              (std::vector<ShareEntry>{{".hidden", 1}, {"a.txt", 1023}, {"b.bin", 2048}}));
}

TEST_F(ShareFolder, ListsInTheSystemsOrder)
{
    // With fifty names, a listing that sorted them would hardly match the system's order by
    // chance.
    for (int i = 0; i < 50; ++i)
        makeFile(QStringLiteral("f%1").arg(i), i);
    std::vector<QString> systemOrder;
    QDir dir(folder());
    // Unsorted keeps the order in which the system returns the entries. Nothing changes the folder
    // between this reading and the next, so the two can be compared directly, without the sorting
    // helper.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        systemOrder.push_back(name);
    std::vector<QString> listed;
    for (const ShareEntry& entry : web::listShareFolder(folder()))
        listed.push_back(entry.name);
    EXPECT_EQ(listed, systemOrder);
}

TEST_F(ShareFolder, ListsLinksOnlyWhereTheServerWouldServeThem)
{
    // A folder of its own, so that the link to its file really leads out of the shared one.
    QTemporaryDir outside;
    ASSERT_TRUE(test::writeFileBytes(outside.filePath(QStringLiteral("secret")), "s"));
    makeFile(QStringLiteral("target.txt"), 3000);
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("sub")));
    // A relative target is resolved from the folder that holds the link, so this one and the
    // absolute one below reach the same file. Both are expected with the target's 3000 bytes, not
    // with the size of the link itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), path(QStringLiteral("relative"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(QStringLiteral("absolute"))));
    ASSERT_TRUE(
        QFile::link(outside.filePath(QStringLiteral("secret")), path(QStringLiteral("out"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("missing"), path(QStringLiteral("dangling"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub"), path(QStringLiteral("folder-link"))));
    // A named pipe is neither a regular file nor a folder, and opening one for reading normally
    // waits until a writer comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);

    EXPECT_EQ(
        sorted(web::listShareFolder(folder())),
        (std::vector<ShareEntry>{{"absolute", 3000}, {"relative", 3000}, {"target.txt", 3000}}));
}

// Both a path that does not exist and one that names a plain file give an empty list, so a caller
// cannot tell them from an empty folder.
TEST_F(ShareFolder, AFolderThatCannotBeReadListsNothing)
{
    EXPECT_TRUE(web::listShareFolder(path(QStringLiteral("missing"))).empty());
    makeFile(QStringLiteral("plain"), 1);
    EXPECT_TRUE(web::listShareFolder(path(QStringLiteral("plain"))).empty());
}

TEST_F(ShareFolder, FilesOfSeveralGigabytesCountWithTheirRealSize)
{
    makeFile(QStringLiteral("huge.iso"), ThreeGiB);
    makeFile(QStringLiteral("small"), 1024);
    // A fixed time and the C locale keep the page independent of the machine's clock and language
    // settings.
    const QByteArray page = web::generateSharePage(folder(), QTime(1, 2, 3), QLocale::c());
    EXPECT_TRUE(page.contains("<a href=\"huge.iso\">huge.iso</A> </td><td align=right> <font "
                              "face=\"Verdana\" color=\"#000000\">3145728</font>Kb"));
    // The two files make 3145728 + 1 kB. A size held in 32 bits would spoil this sum as well as
    // the line of the large file.
    EXPECT_TRUE(page.contains("Total files shared: 2</font></td><td align=\"right\">The total "
                              "filesize is : 3145729kB"));
}

TEST_F(ShareFolder, ASecondGenerateListsTheFirstPage)
{
    makeFile(QStringLiteral("a.txt"), 10);
    const QByteArray first = web::generateSharePage(folder(), QTime(1, 2, 3), QLocale::c());
    // No value means success; on failure the result holds the message to show.
    ASSERT_EQ(web::writeIndexPage(folder(), first), std::nullopt);
    EXPECT_EQ(test::fileBytes(path(QStringLiteral("index.html"))), first);

    // Generated after the first page was written, so the folder now holds index.html beside a.txt,
    // which makes the two lines expected below. The size shown for index.html is that of the first
    // page, since the second is not written here.
    const QByteArray second = web::generateSharePage(folder(), QTime(1, 2, 4), QLocale::c());
    EXPECT_EQ(fileLinesOf(second).size(), 2);
    EXPECT_TRUE(second.contains(
        "<a href=\"index.html\">index.html</A> </td><td align=right> <font face=\"Verdana\" "
        "color=\"#000000\">" +
        QByteArray::number(first.size() / 1024) + "</font>Kb"));
}

TEST_F(ShareFolder, WritingReplacesThePageInOnePiece)
{
    const QString page = path(QStringLiteral("index.html"));
    ASSERT_TRUE(test::writeFileBytes(page, "old page"));
    // A browser still reading the old page keeps reading the old page.
    const int reader = ::open(QFile::encodeName(page).constData(), O_RDONLY);
    // The descriptor stays tied to the file that was opened, even when another file later takes
    // over its name.
    ASSERT_GE(reader, 0);

    // The folder is given with a trailing slash here and without one in the test above; both must
    // reach the same index.html.
    EXPECT_EQ(web::writeIndexPage(folder() + QLatin1Char('/'), "new page"), std::nullopt);

    char buffer[16] = {};
    // Old and new text are both 8 bytes long, so the count alone would not reveal a page
    // overwritten in place; the comparison of the text does. The buffer starts zeroed and is
    // longer than the text, which ends the string after those 8 bytes.
    EXPECT_EQ(::pread(reader, buffer, sizeof buffer, 0), 8);
    EXPECT_EQ(std::string(buffer), "old page");
    ::close(reader);
    EXPECT_EQ(test::fileBytes(page), "new page");
    // Hidden entries are included so that a temporary file left behind by the writing would show
    // up.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("index.html")});
}

TEST_F(ShareFolder, APageThatCannotBeWrittenSaysWhichFile)
{
    const QString missing = path(QStringLiteral("missing"));
    EXPECT_EQ(web::writeIndexPage(missing, "page"),
              QStringLiteral("Cannot create file ") + missing + QStringLiteral("/index.html"));
    // The trailing slash must not be doubled in the message: the text expected is the same as
    // without it.
    EXPECT_EQ(web::writeIndexPage(missing + QLatin1Char('/'), "page"),
              QStringLiteral("Cannot create file ") + missing + QStringLiteral("/index.html"));
    // A folder where the page itself is a folder.
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("index.html")));
    EXPECT_EQ(web::writeIndexPage(folder(), "page"),
              QStringLiteral("Cannot create file ") + folder() + QStringLiteral("/index.html"));
}
