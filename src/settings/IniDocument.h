// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the settings library: the content of an INI file as read at one
// moment, over SimpleIni. IniFile reads and writes through it, and the stored
// settings are read from one of them so that they come from one state of the
// file.

#include <SimpleIni.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvex::settings_detail {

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

    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    State state() const { return m_state; }

    /// Whether saving would keep all of the file: only then may it be written.
    bool isWritable() const { return m_state == State::Missing || m_state == State::Complete; }

    /// The first value of the key in the file, decoded; nothing when missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    /// Replaces every value of the key (the first keeps its place and comment).
    void setValue(const QString& section, const QString& key, const QString& value);

    /// The whole file as it would be saved now; nothing when SimpleIni fails.
    std::optional<QByteArray> contents() const;

private:
    State m_state = State::Missing;
    bool m_hasSignature = false;
    bool m_hasEndMarker = false;
    CSimpleIniA m_ini;
};

} // namespace tolvex::settings_detail
