// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the settings library: the lines of a settings file as the reader
// takes them. IniDocument feeds SimpleIni through it and finds the one line a
// write changes with it, so that the line written is the line read.

#include <QByteArray>
#include <QByteArrayView>

namespace tolvex::settings_detail {

/// The UTF-8 signature a settings file may start with; it belongs to no line.
inline constexpr char Signature[] = "\xEF\xBB\xBF";

struct IniLine {
    enum class Kind {
        Blank,           ///< nothing but blanks and tabs
        Comment,         ///< ";" or "#" after the blanks
        UnclosedSection, ///< "[" without "]": no section, read as a comment
        Section,         ///< "[name]", anything after the "]" ignored
        Key,             ///< "key=value"
        Other,           ///< no "=", or nothing before it: the reader skips it
    };

    Kind kind = Kind::Blank;
    qsizetype start = 0;     ///< the line's first byte
    qsizetype end = 0;       ///< its line break, or the end of the text
    qsizetype next = 0;      ///< the next line's first byte
    qsizetype nameStart = 0; ///< a section's or key's name, blanks around it left out
    qsizetype nameEnd = 0;
    qsizetype equals = 0;     ///< a key's "="
    qsizetype valueStart = 0; ///< a key's value, blanks around it left out
    qsizetype valueEnd = 0;

    bool hasLineBreak() const { return next > end; }
    /// The name in the text the line was read from.
    QByteArrayView name(QByteArrayView text) const;
    /// A key's value as the reader gives it: one pair of enclosing double
    /// quotes taken off.
    QByteArrayView value(QByteArrayView text) const;
};

/// Reads the lines of a settings file's bytes one after the other, after the
/// signature. Lines end at CR LF, LF or a lone CR. Blanks are spaces and tabs.
class IniLineReader {
public:
    explicit IniLineReader(QByteArrayView text);

    /// Where the first line starts: after the signature, if any.
    qsizetype firstLine() const { return m_firstLine; }

    /// The next line; false at the end of the text.
    bool next(IniLine& line);

private:
    QByteArrayView m_text;
    qsizetype m_firstLine = 0;
    qsizetype m_position = 0;
    // Where the next LF and CR stand from m_position on (the text's size when
    // there is none), so that each byte is searched once.
    qsizetype m_nextLineFeed = -1;
    qsizetype m_nextReturn = -1;
};

/// Whether two section or key names are the same to the reader: equal but for
/// the case of the letters A to Z.
bool sameName(QByteArrayView left, QByteArrayView right);

} // namespace tolvex::settings_detail
