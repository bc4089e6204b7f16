// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniDocument.h"

#include "IniLines.h"
#include "IniRules.h"
#include "RegularFile.h"
#include "common/TextCodec.h"

#include <SimpleIni.h>

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace tolvex::settings_detail {

/// SimpleIni as the classic profile functions read: sections and keys ignoring
/// the case of A to Z, the first of duplicate keys counting, values trimmed and
/// one pair of enclosing quotes taken off.
class IniReader : public CSimpleIniA {
public:
    IniReader() : CSimpleIniA(/*a_bIsUtf8=*/true, /*a_bMultiKey=*/true, /*a_bMultiLine=*/false)
    {
        SetQuotes(true);
    }

    const char* firstValue(const char* section, const char* key) const
    {
        TNamesDepend values;
        if (!GetAllValues(section, key, values) || values.empty())
            return nullptr;
        // Duplicates come back in key order; the classic rule is that the first
        // one in the file counts.
        values.sort(Entry::LoadOrder());
        return values.front().pItem;
    }
};

namespace {

using State = IniDocument::State;
using Kind = IniLine::Kind;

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
    constexpr qint64 limit = MaxFileSize + 1;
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
    qsizetype end = qMin<qsizetype>(head.bytes.size(), MaxFileSize);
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

// The text SimpleIni reads: the lines after the signature, each as it stands,
// but for one kind. SimpleIni takes a line that opens a section name without
// closing it ("[Common") as the start of a name that runs on over the next
// lines, and files the keys that follow under it. Such a line is no section, as
// with the classic profile functions: it goes to SimpleIni as a comment. The
// line break in front keeps SimpleIni from taking a second signature.
QByteArray readerText(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size() + 16);
    text += '\n';
    IniLineReader lines(bytes);
    IniLine line;
    while (lines.next(line)) {
        if (line.kind == Kind::UnclosedSection)
            text += ';';
        text += QByteArrayView(bytes).sliced(line.start, line.next - line.start);
    }
    return text;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes); // decodes only when it is taken
    return !utf8.hasError();
}

// The text in Windows-1252, where every character has a byte there.
std::optional<QByteArray> windows1252(const QString& text)
{
    // The inverse of how the program reads a byte that is no UTF-8.
    static const QHash<char16_t, char> high = [] {
        QHash<char16_t, char> table;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const QString character = decodeText(QByteArray(1, static_cast<char>(byte)));
            table.insert(character.front().unicode(), static_cast<char>(byte));
        }
        return table;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar character : text) {
        if (character.unicode() < 0x80) {
            bytes += static_cast<char>(character.unicode());
            continue;
        }
        const auto byte = high.constFind(character.unicode());
        if (byte == high.cend())
            return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

// The value's bytes as stored: in the file's own encoding where the reader
// gives the same text back from them, otherwise UTF-8.
QByteArray storedBytes(const QString& value, QByteArrayView file)
{
    const bool ascii =
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii && !file.startsWith(QByteArrayView(Signature)) && !isUtf8(file)) {
        std::optional<QByteArray> legacy = windows1252(value);
        if (legacy && decodeText(*legacy) == value)
            return *legacy;
    }
    return encodeText(value);
}

// The reader trims blanks around a value and takes off one pair of enclosing
// quotes, as the classic profile functions do; quotes around the whole value
// keep such a value whole, the quotes that are its own included.
QByteArray quotedIfNeeded(const QByteArray& bytes)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const bool needsQuotes =
        !bytes.isEmpty() && (isBlank(bytes.front()) || isBlank(bytes.back()) ||
                             (bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"'));
    return needsQuotes ? '"' + bytes + '"' : bytes;
}

// Whether the line reads as one section or key line of exactly this name.
bool readsAsName(const QByteArray& line, Kind kind, const QByteArray& name)
{
    if (name.isEmpty() || line.contains('\0'))
        return false;
    IniLineReader reader(line);
    IniLine read;
    return reader.next(read) && read.kind == kind && !read.hasLineBreak() &&
           read.next == line.size() && read.name(line) == name;
}

} // namespace

IniDocument::IniDocument(const QString& fileName)
{
    FileHead head = readHead(fileName);
    *this = IniDocument(head.state, std::move(head.bytes));
}

IniDocument IniDocument::fromBytes(QByteArray bytes)
{
    return IniDocument(State::Complete, std::move(bytes));
}

IniDocument::IniDocument(State state, QByteArray bytes) : m_reader(std::make_unique<IniReader>())
{
    FileHead head{state, std::move(bytes)};
    if (head.state == State::Complete)
        keepReadableLines(head);
    m_state = head.state;
    m_bytes = std::move(head.bytes);
    if (m_state == State::Missing || m_state == State::Unreadable)
        return;
    const QByteArray text = readerText(m_bytes);
    if (m_reader->LoadData(text.constData(), static_cast<size_t>(text.size())) < 0) {
        m_reader->Reset();
        m_state = State::Unreadable;
        m_bytes.clear();
    }
}

IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;
IniDocument::~IniDocument() = default;

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const char* value =
        m_reader->firstValue(section.toUtf8().constData(), key.toUtf8().constData());
    if (!value)
        return std::nullopt;
    return decodeText(QByteArray(value));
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

QList<IniDocument::Entry> IniDocument::entries() const
{
    QList<Entry> result;
    CSimpleIniA::TNamesDepend sections;
    m_reader->GetAllSections(sections);
    for (const CSimpleIniA::Entry& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        m_reader->GetAllKeys(section.pItem, keys);
        for (const CSimpleIniA::Entry& key : keys) {
            const char* value = m_reader->firstValue(section.pItem, key.pItem);
            result.append({section.pItem, key.pItem, decodeText(QByteArray(value))});
        }
    }
    return result;
}

std::optional<IniDocument> IniDocument::withValue(const QString& section, const QString& key,
                                                  const QString& value) const
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    if (!isWritable() || !readsAsName('[' + sectionName + ']', Kind::Section, sectionName) ||
        !readsAsName(keyName + '=', Kind::Key, keyName))
        return std::nullopt;

    // A value stays on its line: no break can start a key or section of its own.
    QString oneLine = value;
    if (oneLine.contains(u'\r') || oneLine.contains(u'\n') || oneLine.contains(QChar(u'\0'))) {
        for (QChar& character : oneLine) {
            if (character == u'\r' || character == u'\n' || character == QChar(u'\0'))
                character = u' ';
        }
    }
    const QByteArray stored = storedBytes(oneLine, m_bytes);
    const QByteArray valueText = quotedIfNeeded(stored);

    // The key's line is the one the reader takes the value from: the first line
    // of the key in any section of the name. A new key goes after the last line
    // of the first such section that is neither blank nor a comment, so that
    // the comments in front of the next section stay with it.
    const QByteArrayView text(m_bytes);
    IniLineReader lines(text);
    IniLine line;
    IniLine lastOfSection;
    bool sectionFound = false;
    bool inSection = false;
    bool inFirstSection = false;
    QByteArray lineBreak;
    std::optional<IniLine> keyLine;
    while (!keyLine && lines.next(line)) {
        if (lineBreak.isEmpty() && line.hasLineBreak())
            lineBreak = text.sliced(line.end, line.next - line.end).toByteArray();
        switch (line.kind) {
        case Kind::Section:
            inSection = sameName(line.name(text), sectionName);
            inFirstSection = inSection && !sectionFound;
            sectionFound = sectionFound || inSection;
            break;
        case Kind::Key:
            if (inSection && sameName(line.name(text), keyName))
                keyLine = line;
            break;
        case Kind::Other:
            break;
        case Kind::Blank:
        case Kind::Comment:
        case Kind::UnclosedSection:
            continue;
        }
        if (inFirstSection)
            lastOfSection = line;
    }
    if (lineBreak.isEmpty())
        lineBreak = QByteArrayLiteral("\n");

    // Built in one piece: the file may be a mebibyte.
    QByteArray result;
    result.reserve(m_bytes.size() + sectionName.size() + keyName.size() + valueText.size() +
                   2 * lineBreak.size() + 3);
    const QByteArrayView bytes(m_bytes);
    if (keyLine) {
        // Its own blanks in front, around the "=" and its line break stay; the
        // key is spelled as written now. Blanks after an empty value go when a
        // value comes, and stay when the value stays empty, so that writing a
        // value again changes nothing.
        const bool hadValue = keyLine->valueStart < keyLine->valueEnd;
        const qsizetype separatorEnd =
            hadValue || valueText.isEmpty() ? keyLine->valueStart : keyLine->equals + 1;
        result.append(bytes.first(keyLine->nameStart))
            .append(keyName)
            .append(bytes.sliced(keyLine->nameEnd, separatorEnd - keyLine->nameEnd))
            .append(valueText)
            .append(bytes.sliced(keyLine->end));
    } else if (sectionFound) {
        // The new line ends as the line before it does: a lone CR of its own
        // could join an LF that follows into one line break. A file that ends
        // without a line break still does.
        const bool lastHasBreak = lastOfSection.hasLineBreak();
        const qsizetype at = lastHasBreak ? lastOfSection.next : lastOfSection.end;
        result.append(bytes.first(at));
        if (!lastHasBreak)
            result.append(lineBreak);
        result.append(keyName).append('=').append(valueText);
        if (lastHasBreak)
            result.append(bytes.sliced(lastOfSection.end, at - lastOfSection.end));
        result.append(bytes.sliced(at));
    } else {
        const bool endsOpen = m_bytes.size() > lines.firstLine() && !m_bytes.endsWith('\n') &&
                              !m_bytes.endsWith('\r');
        result.append(m_bytes);
        if (endsOpen)
            result.append(lineBreak);
        result.append('[').append(sectionName).append(']').append(lineBreak);
        result.append(keyName).append('=').append(valueText);
        if (!endsOpen)
            result.append(lineBreak);
    }
    if (result.size() > MaxFileSize)
        return std::nullopt;

    // What was found here is what the reader finds: should they ever differ,
    // the write is refused rather than stored where it would not be read.
    IniDocument written = fromBytes(std::move(result));
    if (written.state() != State::Complete || written.value(section, key) != decodeText(stored))
        return std::nullopt;
    return written;
}

} // namespace tolvex::settings_detail
