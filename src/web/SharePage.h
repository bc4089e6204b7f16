// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The share's index page: listing the folder, composing the page, writing it.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolvex::web {

/// One listed file: its name as the system gives it and its size in bytes.
struct ShareEntry {
    QString name;
    std::int64_t size = 0;

    bool operator==(const ShareEntry&) const = default;
};

/// The name of the page written into the share folder.
inline constexpr char IndexPageName[] = "index.html";

/// The time of day for the page's "Last updated" field, in the locale's long
/// time format (hours, minutes and seconds as the user writes them, no date);
/// "hh:mm:ss" where the locale has no such format.
QString lastUpdatedText(const QTime& time, const QLocale& locale = QLocale());

/// The whole page: head line, one line per entry in the given order, foot
/// line, each ended by CR LF. The page is in ISO-8859-1, as it declares: a
/// character beyond it, and every character with a meaning in HTML, is
/// written as a character reference, so names in any script show as they
/// are and no name can add markup. Link targets are the names percent-encoded
/// in UTF-8, which is what browsers send back.
QByteArray composeSharePage(const QString& lastUpdated, const std::vector<ShareEntry>& entries);

/// Every file directly in the folder, in the order the system lists them:
/// regular files, and links that end at a regular file inside the folder
/// (listed under the link's name, with the size of what they lead to), since
/// those are what the web server serves. Folders, links leading out or to
/// nothing, pipes and devices are left out. A folder that cannot be read
/// gives an empty list.
std::vector<ShareEntry> listShareFolder(const QString& folder);

/// Lists the folder and composes its page.
QByteArray generateSharePage(const QString& folder, const QTime& time,
                             const QLocale& locale = QLocale());

/// The path of the index page in a share folder given as the user typed it.
QString indexPageFileName(const QString& folder);

/// Writes the page into the folder in one piece (a new file renamed over the
/// old one), so a browser never gets half a page. Returns the error text for
/// the user when it cannot: "Cannot create file " and the file name.
std::optional<QString> writeIndexPage(const QString& folder, const QByteArray& page);

} // namespace tolvex::web
