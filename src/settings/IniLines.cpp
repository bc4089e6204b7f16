// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniLines.h"

#include <cstring>
#include <tuple>

namespace tolvex::settings_detail {

namespace {

// Cuts a settings text into lines and sorts each by its first byte that is no blank, recording
// offsets instead of copying. The reader carries its position from one next() call to the
// following one; name() and value() turn a line's offsets back into views, so they need the same
// text, still alive.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Bytes outside A to Z pass unchanged whatever the locale, so "Ä" and "ä" in UTF-8 stay different
// names.
char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first and one past the last byte of [from, to) that is no blank.
std::pair<qsizetype, qsizetype> withoutBlanks(const char* text, qsizetype from, qsizetype to)
{
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return {from, to};
}

// Where the byte stands in [from, to), or -1.
qsizetype find(const char* text, qsizetype from, qsizetype to, char byte)
{
    const void* found = std::memchr(text + from, byte, static_cast<std::size_t>(to - from));
    return found ? static_cast<const char*>(found) - text : -1;
}

// Where the byte stands from `from` on, or `size`, found anew only once
// `from` has passed where it stood.
void findAfter(qsizetype& at, const char* text, qsizetype from, qsizetype size, char byte)
{
    // A position still ahead stays valid. In a file without CR the first search gives `size`, and
    // no later line searches for CR again.
    if (at >= from)
        return;
    at = find(text, from, size, byte);
    if (at < 0)
        at = size;
}

} // namespace

QByteArrayView IniLine::name(QByteArrayView text) const
{
    return text.sliced(nameStart, nameEnd - nameStart);
}

QByteArrayView IniLine::value(QByteArrayView text) const
{
    QByteArrayView value = text.sliced(valueStart, valueEnd - valueStart);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.sliced(1, value.size() - 2);
    return value;
}

IniLineReader::IniLineReader(QByteArrayView text)
    : m_text(text), m_firstLine(text.startsWith(QByteArrayView(Signature)) ? 3 : 0),
      m_position(m_firstLine)
{
}

bool IniLineReader::next(IniLine& line)
{
    // Plain bytes: a file may be a mebibyte, and every read goes through it.
    const char* const text = m_text.data();
    const qsizetype size = m_text.size();
    if (m_position >= size)
        return false;
    // Callers reuse one IniLine, so offsets of an earlier key must not linger.
    line = IniLine{};
    line.start = m_position;
    findAfter(m_nextLineFeed, text, m_position, size, '\n');
    findAfter(m_nextReturn, text, m_position, size, '\r');
    const qsizetype end = qMin(m_nextLineFeed, m_nextReturn);
    line.end = end;
    // CR LF counts as one break: "a\r\nb" gives end 1 and next 3. Taken singly, the LF would add a
    // blank line.
    if (end == size)
        line.next = end;
    else if (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
        line.next = end + 2;
    else
        line.next = end + 1;
    m_position = line.next;

    const auto [first, last] = withoutBlanks(text, line.start, end);
    if (first == last) {
        line.kind = IniLine::Kind::Blank;
        return true;
    }
    const char lead = text[first];
    if (lead == ';' || lead == '#') {
        line.kind = IniLine::Kind::Comment;
        return true;
    }
    if (lead == '[') {
        const qsizetype closing = find(text, first + 1, end, ']');
        if (closing < 0) {
            line.kind = IniLine::Kind::UnclosedSection;
            return true;
        }
        line.kind = IniLine::Kind::Section;
        std::tie(line.nameStart, line.nameEnd) = withoutBlanks(text, first + 1, closing);
        return true;
    }
    const qsizetype equals = find(text, first, end, '=');
    // Covers both no "=" (-1) and a line that starts with it, so a key's name is never empty.
    if (equals <= first) {
        line.kind = IniLine::Kind::Other;
        return true;
    }
    line.kind = IniLine::Kind::Key;
    line.equals = equals;
    std::tie(line.nameStart, line.nameEnd) = withoutBlanks(text, first, equals);
    // The first "=" separates: "a=b=c" has the value "b=c". For an empty value both offsets equal
    // `end`, behind any blanks.
    std::tie(line.valueStart, line.valueEnd) = withoutBlanks(text, equals + 1, end);
    return true;
}

bool sameName(QByteArrayView left, QByteArrayView right)
{
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (lowered(left[i]) != lowered(right[i]))
            return false;
    }
    return true;
}

} // namespace tolvex::settings_detail
