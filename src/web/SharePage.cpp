// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharePage.h"

#include "RequestHandler.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <string_view>

namespace tolvex::web {

namespace {

// The page's fixed text. Each line is its pieces one after the other, exactly
// as the page has always looked; only the time, the file lines and the two
// figures of the foot line change.
constexpr std::string_view HeadBeforeTime =
    "<html><head><title>TWS - Tolvex Web Sharing</title>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
    "<body bgcolor=\"#9999AA\" link=\"#DDDDDD\" vlink=\"#FFFFFF\" text=\"#FFFFFF\">"
    "<font face=\"Verdana\"><table border=\"1\" width=\"100%\">  <tr>    </font>"
    "<td width=\"100%\" align=\"center\"><h3 align=\"center\"><big><font face=\"Verdana\">"
    "<font    color=\"#000000\">TolveX! - Web Interface </font><br>    "
    "<font color=\"#000000\">Web Sharing for LAN</h></font></font></big></h3>    </td>"
    "    <font face=\"Verdana\">  </tr></table><p align=\"center\">&nbsp;</p>"
    "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" align=\"center\" "
    "bgcolor=\"#999999\"style=\"border-left: thin solid rgb(0,0,0); border-right: thin solid "
    "rgb(0,0,0); border-top: thin solid rgb(0,0,0); border-bottom: thin none rgb(0,0,0)\">"
    "  <tr>    <td align=\"left\">Last updated: ";
constexpr std::string_view HeadAfterTime =
    "</td>"
    "  </tr>"
    "</table>"
    "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" align=\"center\" "
    "style=\"border: thin solid rgb(0,0,0)\">"
    " <tr bgcolor=\"#555588\">";

constexpr std::string_view FileBeforeColour = "<tr bgcolor=\"";
constexpr std::string_view FileBeforeTarget = "\"> <td> <a href=\"";
constexpr std::string_view FileBeforeName = "\">";
constexpr std::string_view FileAfterWholeName = "</A> </td>";
constexpr std::string_view FileAfterCutName = "...</A> </td>";
constexpr std::string_view FileBeforeSize =
    "<td align=right> <font face=\"Verdana\" color=\"#000000\">";
constexpr std::string_view FileAfterSize = "</font>Kb</td> </tr>";

constexpr std::string_view FootBeforeCount =
    "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" align=\"center\" "
    "bgcolor=\"#999999\" style=\"border-left: thin solid rgb(0,0,0); border-right: thin solid "
    "rgb(0,0,0); border-top: thin none rgb(0,0,0); border-bottom: thin solid rgb(0,0,0)\">"
    "<tr><font face=\"Verdana\"><td align=\"left\">Total files shared: ";
constexpr std::string_view FootBeforeTotal = "</font></td>"
                                             "<td align=\"right\">The total filesize is : ";
constexpr std::string_view FootAfterTotal =
    "kB</td>"
    "</tr>"
    "</table>"
    "<p>&nbsp;</p>"
    "<table cellpadding=\"0\" width=\"60%\" cellspacing=\"0\" border=\"0\" align=\"center\""
    "bgcolor=\"#999999\" style=\"border: thin solid rgb(0,0,0)\">"
    "  <tr>"
    "    <font face=\"Verdana\"><td align=\"left\"></font><font face=\"Verdana\">Additional "
    "sharings on this computer: (this is not implemented, so please ignore it...)</font></td>"
    "  </tr>"
    "</table>"
    "<a href=\"file://computer/d\">\\\\computer\\d</a> | "
    "<a href=\"file://computer/e\">\\\\computer\\e</a> | "
    "<a href=\"file://computer/f\">\\\\computer\\f</a> | "
    "<br><br>"
    "21: File transfer protocol (FTP)<br>"
    "80: World Wide Web Server (WWW) <br>"
    "</font></p>"
    "</body>"
    "</html>";

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view FirstRowColour = "#7777BB";
constexpr std::string_view SecondRowColour = "#555588";

// Longer names show this many characters, then "...".
constexpr qsizetype ShownNameLength = 85;

void append(QByteArray& page, std::string_view text)
{
    page.append(text.data(), static_cast<qsizetype>(text.size()));
}

/// Appends one character as page text: Latin-1 characters as they are, the
/// characters that mean something in HTML, controls and everything beyond
/// Latin-1 as numeric character references.
void appendCharacter(QByteArray& page, char32_t code)
{
    const bool plain = (code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' &&
                        code != '"' && code != '\'') ||
                       (code >= 0xA0 && code <= 0xFF);
    if (plain) {
        page.append(static_cast<char>(code));
        return;
    }
    page.append("&#", 2);
    page.append(QByteArray::number(static_cast<uint>(code)));
    page.append(';');
}

/// Appends at most limit characters of text (a pair of surrogates is one
/// character; a lone surrogate stands for itself) and tells whether that was
/// all of it.
bool appendText(QByteArray& page, QStringView text, qsizetype limit)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (count == limit)
            return false;
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendCharacter(page, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            appendCharacter(page, c.unicode());
        }
    }
    return true;
}

void appendFileLine(QByteArray& page, const ShareEntry& entry, std::string_view colour)
{
    append(page, FileBeforeColour);
    append(page, colour);
    append(page, FileBeforeTarget);
    page.append(QUrl::toPercentEncoding(entry.name));
    append(page, FileBeforeName);
    // Cut by characters, never inside one, and before the text is escaped.
    const bool whole = appendText(page, entry.name, ShownNameLength);
    append(page, whole ? FileAfterWholeName : FileAfterCutName);
    append(page, FileBeforeSize);
    page.append(QByteArray::number(entry.size / 1024));
    append(page, FileAfterSize);
    append(page, LineEnd);
}

} // namespace

QString lastUpdatedText(const QTime& time, const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    return time.toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
}

QByteArray composeSharePage(const QString& lastUpdated, const std::vector<ShareEntry>& entries)
{
    QByteArray page;
    // About what a file line takes with a name of ordinary length.
    page.reserve(2048 + static_cast<qsizetype>(entries.size()) * 200);

    append(page, HeadBeforeTime);
    appendText(page, lastUpdated, lastUpdated.size());
    append(page, HeadAfterTime);
    append(page, LineEnd);

    std::int64_t total = 0;
    std::int64_t count = 0;
    bool firstColour = true;
    for (const ShareEntry& entry : entries) {
        // A few sparse files of exabytes would take the total beyond 64 bits;
        // it then stays at the largest figure rather than wrapping around.
        if (__builtin_add_overflow(total, entry.size, &total))
            total = std::numeric_limits<std::int64_t>::max();
        appendFileLine(page, entry, firstColour ? FirstRowColour : SecondRowColour);
        ++count;
        firstColour = !firstColour;
    }

    append(page, FootBeforeCount);
    page.append(QByteArray::number(count));
    append(page, FootBeforeTotal);
    page.append(QByteArray::number(total / 1024));
    append(page, FootAfterTotal);
    append(page, LineEnd);
    return page;
}

std::vector<ShareEntry> listShareFolder(const QString& folder)
{
    std::vector<ShareEntry> entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    // Closed whatever ends the listing.
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int dirFd = ::dirfd(dir);
    std::optional<ServedFolder> served; // opened for the first link met

    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || entry->d_type == DT_DIR)
            continue;
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        std::int64_t size = status.st_size;
        if (S_ISLNK(status.st_mode)) {
            // Listed when the server would serve it, and with what it serves.
            if (!served)
                served = ServedFolder::open(folder, QString());
            const auto target = served->openFile(std::filesystem::path(name));
            if (!target)
                continue;
            size = static_cast<std::int64_t>(target->size());
        } else if (!S_ISREG(status.st_mode)) {
            continue;
        }
        entries.push_back({QFile::decodeName(QByteArray::fromRawData(
                               entry->d_name, static_cast<qsizetype>(name.size()))),
                           size});
    }
    return entries;
}

QByteArray generateSharePage(const QString& folder, const QTime& time, const QLocale& locale)
{
    return composeSharePage(lastUpdatedText(time, locale), listShareFolder(folder));
}

QString indexPageFileName(const QString& folder)
{
    const QString name = QLatin1String(IndexPageName);
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

std::optional<QString> writeIndexPage(const QString& folder, const QByteArray& page)
{
    const QString fileName = indexPageFileName(folder);
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(page) == page.size() && file.commit())
        return std::nullopt;
    return QStringLiteral("Cannot create file %1").arg(fileName);
}

} // namespace tolvex::web
