// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IniRules.h"

#include <QString>

#include <stdexcept>

namespace tolvex {

/// A write to the settings file that the system refused (or that would have
/// lost part of the file). Its text is what the error box shows.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const QString& fileName);

    /// "Unable to write to " followed by the file name.
    QString text() const { return m_text; }
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
    QString m_text;
};

/// An INI file read and written key by key, like the classic profile functions:
/// there is no cache and no save step. Every read reads the file again, and
/// every write reads it, changes the bytes of the key's one line (or adds the
/// key after the last line of its section that is neither blank nor a comment,
/// or the section with the key at the end of the file) and saves the whole file
/// at once. Every other byte stays as it was: comments, blank lines, lines the
/// reader skips, other sections and keys, duplicates, quotes, line breaks (a
/// new line ends as the line before it does, or with the file's first line
/// break) and the encoding.
///
/// Sections and keys are matched ignoring the case of the letters A to Z. When
/// a section or a key stands more than once in the file, the first one in the
/// file counts (sections of the same name are taken as one), for reading and
/// writing alike. A line that opens a section name without closing it is a
/// comment. Values are decoded as UTF-8 when they are valid UTF-8, otherwise as
/// Windows-1252. A value is written in Windows-1252 into a file that is no
/// UTF-8 where it reads back the same from those bytes, otherwise as UTF-8.
///
/// Only the first MaxFileSize bytes of a file are read, and only up to the last
/// line break in them; a file that also holds a NUL byte is read up to the start
/// of the line that holds it. The lines beyond are not read (their keys give the
/// defaults), and such a file is never written: a write to it fails, as does a
/// write that would make the file larger than MaxFileSize, so that no write can
/// drop a part of a file that was never read.
class IniFile {
public:
    /// The largest settings file that is read and written whole.
    static constexpr qint64 MaxFileSize = settings_detail::MaxFileSize;

    explicit IniFile(QString fileName);

    QString fileName() const { return m_fileName; }

    /// The value of the key; `defaultValue` when the file, the section or the
    /// key is missing or cannot be read. A key present with an empty value gives
    /// the empty text.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    /// The value of the key as readString reads it; nothing when the file, the
    /// section or the key is missing or cannot be read.
    std::optional<QString> readValue(const QString& section, const QString& key) const;

    /// The value of the key read as an integer (see readIntegerValue): true when
    /// it is not zero. `defaultValue` when the key is missing or its value is not
    /// an integer.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    /// Sets the key to the value. The key is spelled as given here; the blanks
    /// around it and the "=", and the section's spelling, stay as they are in
    /// the file. Line breaks and NUL characters in the value become blanks, and
    /// a value that would lose its outer blanks or quotes when read back is
    /// written inside one more pair of quotes, so what is read back is what was
    /// written. Throws SettingsWriteError when the file cannot be written, or
    /// when the section or key name cannot stand on a line of its own and read
    /// back as itself; the file is then left as it was.
    void writeString(const QString& section, const QString& key, const QString& value);

    /// Writes "1" for true and "0" for false.
    void writeBool(const QString& section, const QString& key, bool value);

private:
    QString m_fileName;
};

} // namespace tolvex
