// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the settings library: the content of an INI file as read at one
// moment. SimpleIni reads the values; a write changes the bytes of one line
// and keeps every other byte (see IniFile). IniFile reads and writes through
// it, the stored settings are read from one of them so that they come from one
// state of the file, and the fuzz target works on one in memory.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tolvex::settings_detail {

class IniReader;

class IniDocument {
public:
    enum class State {
        Missing,    ///< no such file: empty, and a write creates it
        Complete,   ///< read whole
        Partial,    ///< only its head was read (too large, or a NUL byte)
        Unreadable, ///< cannot be opened or read, or is no regular file
    };

    /// Reads the file at once (see IniFile for the limits).
    explicit IniDocument(const QString& fileName);

    /// A file that holds these bytes, read by the same rules.
    static IniDocument fromBytes(QByteArray bytes);

    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;
    ~IniDocument();

    State state() const { return m_state; }

    /// Whether a write may replace the file: only when all of it was read.
    bool isWritable() const { return m_state == State::Missing || m_state == State::Complete; }

    /// The bytes read: the whole file when complete, the lines before what
    /// could not be read when partial.
    const QByteArray& bytes() const { return m_bytes; }

    /// The first value of the key in the file, decoded; nothing when missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    struct Entry {
        QByteArray section; ///< as spelled where it first stands
        QByteArray key;
        QString value; ///< what value() gives
    };
    /// Every key the reader finds, once each.
    QList<Entry> entries() const;

    /// The file as it is once the key is set to the value (see IniFile): the
    /// key's line changed, or the key added at the end of its section, or the
    /// section with the key at the end of the file; every other byte as it
    /// is. Nothing when the document may not be written, a name cannot be
    /// written as one line that reads back as that name, the file would grow
    /// beyond MaxFileSize, or the new file would not read back the value.
    std::optional<IniDocument> withValue(const QString& section, const QString& key,
                                         const QString& value) const;

private:
    IniDocument(State state, QByteArray bytes);

    State m_state = State::Missing;
    QByteArray m_bytes;
    std::unique_ptr<IniReader> m_reader;
};

} // namespace tolvex::settings_detail
