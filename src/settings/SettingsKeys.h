// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every key of the settings file, in one table, with the way it is read and
// written and its default.

#include <QString>
#include <QStringList>

#include <array>

namespace tolvex {

class IniFile;

namespace settings_detail {
class IniDocument;
}

namespace settings {

/// The one section the program reads and writes.
inline constexpr char Section[] = "Common";

enum class Kind {
    Text,    ///< the value as it stands
    Boolean, ///< an integer, true when not zero; written as "1" or "0"
};

/// Stands for the default of the nickname: the computer name.
inline constexpr const char* ComputerName = nullptr;

struct Key {
    /// The key's name as the program reads it.
    const char* readAs;
    /// The key's name as the program writes it; null when it never writes it.
    const char* writtenAs;
    Kind kind;
    /// The default, as it would stand in the file ("1" or "0" for a boolean),
    /// or ComputerName.
    const char* defaultValue;

    constexpr bool booleanDefault() const
    {
        return defaultValue && defaultValue[0] == '1' && defaultValue[1] == '\0';
    }
};

// Keys and sections are matched ignoring letter case, so a key written as
// "align" is read back as "Align".
// clang-format off
//                              read as        written as     kind           default
inline constexpr Key Nickname{ "Nickname",    "Nickname",    Kind::Text,    ComputerName};
inline constexpr Key Align{    "Align",       "align",       Kind::Boolean, "1"};
inline constexpr Key BusyMsg{  "BusyMsg",     nullptr,       Kind::Text,    "User is busy"};
inline constexpr Key StayOnTop{"stay_on_top", "stay_on_top", Kind::Boolean, "0"};
inline constexpr Key Port{     "port",        "Port",        Kind::Text,    "80"};
// Entries separated by commas.
inline constexpr Key OtherNetworks{
                               "OtherNetworks", "OtherNetworks", Kind::Text, ""};
// clang-format on

/// Every key, in the order the options dialog reads them; those that are
/// written are written in this order too.
inline constexpr std::array<const Key*, 6> AllKeys{&Nickname,  &Align, &BusyMsg,
                                                   &StayOnTop, &Port,  &OtherNetworks};

} // namespace settings

/// The values of every settings key, as the options dialog applies them when it
/// is created, and as its "Ok" stores them.
struct StoredSettings {
    QString nickname;
    bool align = settings::Align.booleanDefault();
    QString busyMessage = QString::fromLatin1(settings::BusyMsg.defaultValue);
    bool stayOnTop = settings::StayOnTop.booleanDefault();
    QString port = QString::fromLatin1(settings::Port.defaultValue);
    /// The other networks every datagram also goes to, as listed (entries
    /// separated by commas), each entry trimmed; see OtherNetworks for what
    /// becomes of them.
    QStringList otherNetworks;

    /// Reads every key from one reading of the file; what is missing or cannot
    /// be read gets its default, the nickname the computer name. So does a
    /// nickname that checkNickname refuses for holding ":" or "+" or for its
    /// length; an empty one stays empty, and blanks stay blanks. Never throws.
    static StoredSettings read(const QString& fileName, const QString& computerName);
    /// The same from a file's content as read once.
    static StoredSettings read(const settings_detail::IniDocument& file,
                               const QString& computerName);

    struct KeyWrite {
        const settings::Key* key;
        QString value; ///< as it is written: "1" or "0" for a boolean
    };
    /// The keys the program stores ("Nickname", "align", "stay_on_top",
    /// "Port", "OtherNetworks"), in this order, with their values. The busy
    /// text is not among them.
    std::array<KeyWrite, 5> writes() const;

    /// Writes the keys of writes(), in their order, each a write of its own;
    /// the other networks only when the file lists others (or lists them in
    /// another order), so that a file edited by hand keeps its spacing and a
    /// file without them gets no empty key. Throws SettingsWriteError at the
    /// first write that fails: the keys before it are written, the ones after
    /// it are not.
    void write(IniFile& file) const;

    friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

/// The other networks' value (the settings file's, or a --network option's),
/// entries separated by commas, as a list: each entry trimmed, empty ones
/// dropped.
QStringList splitNetworkList(const QString& value);

} // namespace tolvex
