// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniLines.h"

namespace tolvex::settings_detail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first and one past the last byte of [from, to) that is no blank.
std::pair<qsizetype, qsizetype> withoutBlanks(QByteArrayView text, qsizetype from, qsizetype to)
{
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return {from, to};
}

} // namespace

QByteArrayView IniLine::name(QByteArrayView text) const
{
    return text.sliced(nameStart, nameEnd - nameStart);
}

QByteArrayView IniLine::value(QByteArrayView text) const
{
    QByteArrayView value = text.sliced(valueStart, valueEnd - valueStart);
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
    const qsizetype size = m_text.size();
    if (m_position >= size)
        return false;
    line = IniLine{};
    line.start = m_position;
    qsizetype end = m_position;
    while (end < size && m_text[end] != '\n' && m_text[end] != '\r')
        ++end;
    line.end = end;
    if (end == size)
        line.next = end;
    else if (m_text[end] == '\r' && end + 1 < size && m_text[end + 1] == '\n')
        line.next = end + 2;
    else
        line.next = end + 1;
    m_position = line.next;

    const auto [first, last] = withoutBlanks(m_text, line.start, end);
    if (first == last) {
        line.kind = IniLine::Kind::Blank;
        return true;
    }
    const char lead = m_text[first];
    if (lead == ';' || lead == '#') {
        line.kind = IniLine::Kind::Comment;
        return true;
    }
    const QByteArrayView rest = m_text.sliced(first, end - first);
    if (lead == '[') {
        const qsizetype closing = rest.indexOf(']');
        if (closing < 0) {
            line.kind = IniLine::Kind::UnclosedSection;
            return true;
        }
        line.kind = IniLine::Kind::Section;
        std::tie(line.nameStart, line.nameEnd) = withoutBlanks(m_text, first + 1, first + closing);
        return true;
    }
    const qsizetype equals = rest.indexOf('=');
    if (equals <= 0) {
        line.kind = IniLine::Kind::Other;
        return true;
    }
    line.kind = IniLine::Kind::Key;
    line.equals = first + equals;
    std::tie(line.nameStart, line.nameEnd) = withoutBlanks(m_text, first, line.equals);
    std::tie(line.valueStart, line.valueEnd) = withoutBlanks(m_text, line.equals + 1, end);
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
