// SPDX-License-Identifier: GPL-3.0-or-later
//
// The share's index page composed for any time text and any listing: names in
// any script, with markup, quotes, controls and lone surrogates, any sizes.
//
// Properties:
// - the page is its head line, one line per file and its foot line, each ended
//   by CR LF, with no other line break and no control character in it;
// - no text from outside (a name, the time) carries a raw "<", ">", '"', "'"
//   or "&" or a control character into the page: a name's link is
//   percent-encoded, its shown text and the time are plain Latin-1 or
//   character references;
// - reading the page back gives every name (its link decodes to the name's
//   UTF-8, its shown text to the name's first 85 characters, with "..." exactly
//   when it was longer), the time, every size in KB, the count and the total.

#include "FuzzCheck.h"

#include "web/SharePage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

using namespace tolvex;
using namespace tolvex::web;
using tolvex::fuzz::shown;

namespace {

constexpr qsizetype ShownLength = 85;

QString anyText(FuzzedDataProvider& input)
{
    const std::string bytes = input.ConsumeRandomLengthString(300);
    if (input.ConsumeBool())
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Raw UTF-16: lone surrogates and every control character included.
    QString text(static_cast<qsizetype>(bytes.size() / 2), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.data(), static_cast<std::size_t>(text.size()) * 2);
    return text;
}

/// The text between two fixed pieces, moving `at` behind the second.
std::optional<QByteArray> between(const QByteArray& line, qsizetype& at, std::string_view before,
                                  std::string_view after)
{
    const QByteArrayView open(before.data(), static_cast<qsizetype>(before.size()));
    const QByteArrayView close(after.data(), static_cast<qsizetype>(after.size()));
    if (line.indexOf(open, at) != at)
        return std::nullopt;
    const qsizetype start = at + open.size();
    const qsizetype end = line.indexOf(close, start);
    if (end < 0)
        return std::nullopt;
    at = end + close.size();
    return line.mid(start, end - start);
}

/// Page text back to characters: Latin-1 bytes and "&#N;" references. Nothing
/// when the text holds a character that means something in HTML, or a control.
std::optional<QString> readPageText(const QByteArray& text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0) || byte == '<' || byte == '>' ||
            byte == '"' || byte == '\'')
            return std::nullopt;
        if (byte != '&') {
            result += QChar(byte);
            continue;
        }
        const qsizetype end = text.indexOf(';', i);
        if (end < 0 || text.mid(i, 2) != "&#")
            return std::nullopt;
        bool ok = false;
        const uint code = text.mid(i + 2, end - i - 2).toUInt(&ok, 10);
        if (!ok || code > 0x10FFFF)
            return std::nullopt;
        if (code > 0xFFFF) {
            const char32_t wide = code;
            result += QString::fromUcs4(&wide, 1);
        } else {
            result += QChar(static_cast<char16_t>(code));
        }
        i = end;
    }
    return result;
}

/// The first `limit` characters of a text (a surrogate pair is one), and
/// whether that was all of it.
std::pair<QString, bool> firstCharacters(const QString& text, qsizetype limit)
{
    qsizetype at = 0;
    for (qsizetype count = 0; count < limit && at < text.size(); ++count) {
        const bool pair =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        at += pair ? 2 : 1;
    }
    return {text.left(at), at == text.size()};
}

QByteArray decimal(unsigned __int128 value)
{
    QByteArray digits;
    do {
        digits.prepend(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

bool isLinkCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%';
}

void checkFileLine(const QByteArray& line, const ShareEntry& entry, std::size_t index)
{
    // Only a failure spells out the name and the line: that takes longer
    // than the checks themselves.
    const auto detail = [&] { return shown(entry.name) + u'\n' + shown(line); };
    qsizetype at = 0;
    const auto colour = between(line, at, "<tr bgcolor=\"", "\"> <td> <a href=\"");
    FUZZ_CHECK_SAYING(colour && *colour == (index % 2 == 0 ? "#7777BB" : "#555588"), detail());
    at -= static_cast<qsizetype>(std::strlen("<a href=\""));
    const auto link = between(line, at, "<a href=\"", "\">");
    FUZZ_CHECK_SAYING(link.has_value(), detail());
    for (char c : *link)
        FUZZ_CHECK_SAYING(isLinkCharacter(c), detail());
    FUZZ_CHECK_SAYING(QByteArray::fromPercentEncoding(*link) == entry.name.toUtf8(), detail());

    const qsizetype nameEnd = line.indexOf("</A> </td>", at);
    FUZZ_CHECK_SAYING(nameEnd >= 0, detail());
    QByteArray shownName = line.mid(at, nameEnd - at);
    const auto [expectedName, whole] = firstCharacters(entry.name, ShownLength);
    if (!whole) {
        FUZZ_CHECK_SAYING(shownName.endsWith("..."), detail());
        shownName.chop(3);
    }
    FUZZ_CHECK_SAYING(readPageText(shownName) == expectedName, detail());
    at = nameEnd + static_cast<qsizetype>(std::strlen("</A> </td>"));

    const auto size =
        between(line, at, "<td align=right> <font face=\"Verdana\" color=\"#000000\">",
                "</font>Kb</td> </tr>");
    FUZZ_CHECK_SAYING(size && *size == QByteArray::number(entry.size / 1024), detail());
    FUZZ_CHECK_SAYING(at == line.size(), detail());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString lastUpdated = anyText(input);
    std::vector<ShareEntry> entries;
    while (input.remaining_bytes() > 0 && entries.size() < 64) {
        const QString name = anyText(input);
        // Sizes as a file system reports them: from 0 to the largest file.
        const auto fileSize =
            input.ConsumeIntegralInRange<std::int64_t>(0, std::numeric_limits<std::int64_t>::max());
        entries.push_back({name, fileSize});
    }

    const QByteArray page = composeSharePage(lastUpdated, entries);
    FUZZ_CHECK(page.endsWith("\r\n"));
    QList<QByteArray> lines = page.split('\n');
    lines.removeLast();
    FUZZ_CHECK(static_cast<std::size_t>(lines.size()) == entries.size() + 2);
    for (QByteArray& line : lines) {
        FUZZ_CHECK(line.endsWith('\r'));
        line.chop(1);
        for (char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            FUZZ_CHECK_SAYING(byte >= 0x20 && !(byte >= 0x7F && byte < 0xA0), shown(line));
        }
    }

    qsizetype at = lines.front().indexOf("Last updated: ");
    FUZZ_CHECK(at > 0);
    at += static_cast<qsizetype>(std::strlen("Last updated: "));
    const qsizetype timeEnd = lines.front().indexOf("</td>", at);
    FUZZ_CHECK(timeEnd >= 0);
    FUZZ_CHECK_SAYING(readPageText(lines.front().mid(at, timeEnd - at)) == lastUpdated,
                      shown(lastUpdated));

    unsigned __int128 total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        checkFileLine(lines[static_cast<qsizetype>(i) + 1], entries[i], i);
        total += static_cast<unsigned __int128>(entries[i].size);
    }
    // A total beyond 64 bits shows the largest figure.
    total = std::min<unsigned __int128>(total, std::numeric_limits<std::int64_t>::max());

    const QByteArray& foot = lines.back();
    const QByteArray count =
        "Total files shared: " + QByteArray::number(entries.size()) + "</font>";
    FUZZ_CHECK_SAYING(foot.contains(count), shown(foot.left(400)));
    const QByteArray sum = "The total filesize is : " + decimal(total / 1024) + "kB</td>";
    FUZZ_CHECK_SAYING(foot.contains(sum), QString::fromLatin1(sum));
    return 0;
}
