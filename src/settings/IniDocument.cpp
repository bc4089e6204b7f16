// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniDocument.h"

#include "IniFile.h"
#include "RegularFile.h"
#include "common/TextCodec.h"

#include <string>

namespace tolvex::settings_detail {

namespace {

using State = IniDocument::State;

constexpr char Signature[] = "\xEF\xBB\xBF";

// SimpleIni drops a comment that no section or key follows, so a comment at the
// end of the file would be lost by the first write. A section of this name,
// added after the file's own text, takes that comment as its own; it is kept
// last and cut off again when saving. Its name is no valid UTF-8 and no
// Windows-1252 text anybody would type; a file that holds it anyway goes
// without the marker (and loses only its closing comment on a write).
constexpr char EndMarker[] = "\x7F\x81 end of file \x81\x7F";

struct FileHead {
    State state;
    QByteArray bytes;
};

// Reads at most one byte more than the settings file may hold.
FileHead readHead(const QString& fileName)
{
    QFile file;
    switch (openRegularFile(file, fileName)) {
    case OpenResult::Missing:
        return {State::Missing, {}};
    case OpenResult::Unreadable:
        return {State::Unreadable, {}};
    case OpenResult::Opened:
        break;
    }
    // The buffer starts at the size the file has now and grows should the file
    // grow while it is read, up to the limit.
    constexpr qint64 limit = IniFile::MaxFileSize + 1;
    QByteArray bytes(qMin(file.size() + 1, limit), Qt::Uninitialized);
    qint64 total = 0;
    while (total < limit) {
        if (total == bytes.size())
            bytes.resize(qMin(2 * bytes.size(), limit));
        const qint64 count = file.read(bytes.data() + total, bytes.size() - total);
        if (count < 0)
            return {State::Unreadable, {}};
        if (count == 0)
            break;
        total += count;
    }
    bytes.truncate(total);
    return {State::Complete, bytes};
}

// Cuts the text back to whole lines before the first byte that cannot be read:
// the byte beyond the size limit, or a NUL (SimpleIni reads C strings, and a
// value cut at a NUL would be a wrong value, not a missing one).
void keepReadableLines(FileHead& head)
{
    qsizetype end = qMin<qsizetype>(head.bytes.size(), IniFile::MaxFileSize);
    const qsizetype nul = head.bytes.indexOf('\0');
    if (nul >= 0 && nul < end)
        end = nul;
    if (end == head.bytes.size())
        return;
    head.state = State::Partial;
    qsizetype lineStart = end;
    while (lineStart > 0 && head.bytes[lineStart - 1] != '\n' && head.bytes[lineStart - 1] != '\r')
        --lineStart;
    head.bytes.truncate(lineStart);
}

// SimpleIni takes a line that opens a section name without closing it
// ("[Common") as the start of a name that runs on over the next lines, and files
// the keys that follow under it; every save would then make that name longer.
// Such a line is no section, as with the classic profile functions: it is read,
// and written back, as a comment.
QByteArray commentOutUnclosedSections(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size() + 16);
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r')
            ++lineEnd;
        const QByteArrayView line(text.constData() + lineStart, lineEnd - lineStart);
        const QByteArrayView content = line.trimmed();
        if (content.startsWith('[') && !content.contains(']'))
            result += ';';
        result += line;
        if (lineEnd < text.size())
            result += text[lineEnd++];
        lineStart = lineEnd;
    }
    return result;
}

QByteArray encodeValue(const QString& value)
{
    QString line = value;
    for (QChar& character : line) {
        if (character == u'\r' || character == u'\n' || character == QChar(u'\0'))
            character = u' ';
    }
    QByteArray bytes = encodeText(line);
    // SimpleIni trims blanks around a value and takes off one pair of enclosing
    // quotes, as the classic profile functions do; quotes keep such a value whole.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const bool needsQuotes =
        !bytes.isEmpty() && (isBlank(bytes.front()) || isBlank(bytes.back()) ||
                             (bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"'));
    if (needsQuotes)
        bytes = '"' + bytes + '"';
    return bytes;
}

} // namespace

IniDocument::IniDocument(const QString& fileName)
    : m_ini(/*a_bIsUtf8=*/true, /*a_bMultiKey=*/true, /*a_bMultiLine=*/false)
{
    // Written as the classic profile functions write: "key=value", no blanks.
    m_ini.SetSpaces(false);
    m_ini.SetQuotes(true);

    FileHead head = readHead(fileName);
    keepReadableLines(head);
    m_state = head.state;
    if (m_state == State::Missing || m_state == State::Unreadable)
        return;

    m_hasSignature = head.bytes.startsWith(Signature);
    QByteArray text = commentOutUnclosedSections(
        m_hasSignature ? head.bytes.sliced(sizeof(Signature) - 1) : head.bytes);
    m_hasEndMarker = !text.contains(EndMarker);
    if (m_hasEndMarker)
        text += QByteArrayLiteral("\n[") + EndMarker + QByteArrayLiteral("]\n");
    if (m_ini.LoadData(text.constData(), static_cast<size_t>(text.size())) < 0) {
        m_ini.Reset();
        m_state = State::Unreadable;
        m_hasEndMarker = false;
    }
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    CSimpleIniA::TNamesDepend values;
    if (!m_ini.GetAllValues(section.toUtf8().constData(), key.toUtf8().constData(), values) ||
        values.empty())
        return std::nullopt;
    // Duplicates come back in key order; the classic rule is that the first one
    // in the file counts.
    values.sort(CSimpleIniA::Entry::LoadOrder());
    return decodeText(QByteArray(values.front().pItem));
}

QString IniDocument::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

bool IniDocument::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    const std::optional<qint32> number = readIntegerValue(*text);
    return number ? *number != 0 : defaultValue;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray bytes = encodeValue(value);
    m_ini.SetValue(sectionName.constData(), keyName.constData(), bytes.constData(), nullptr,
                   /*a_bForceReplace=*/true);

    if (!m_hasEndMarker)
        return;
    // A new section goes after every other one, so take the marker (and the
    // closing comment it holds) behind it again.
    std::string comment;
    CSimpleIniA::TNamesDepend sections;
    m_ini.GetAllSections(sections);
    for (const CSimpleIniA::Entry& entry : sections) {
        if (qstrcmp(entry.pItem, EndMarker) == 0 && entry.pComment)
            comment = entry.pComment;
    }
    m_ini.Delete(EndMarker, nullptr);
    m_ini.SetValue(EndMarker, nullptr, nullptr, comment.empty() ? nullptr : comment.c_str());
}

std::optional<QByteArray> IniDocument::contents() const
{
    std::string text;
    if (m_ini.Save(text, m_hasSignature) < 0)
        return std::nullopt;
    QByteArray bytes = QByteArray::fromStdString(text);
    if (m_hasEndMarker) {
        const qsizetype marker = bytes.lastIndexOf(QByteArrayLiteral("[") + EndMarker + ']');
        if (marker >= 0)
            bytes.truncate(marker);
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (!bytes.isEmpty() && bytes != Signature)
            bytes += '\n';
    }
    return bytes;
}

} // namespace tolvex::settings_detail
