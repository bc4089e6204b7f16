// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsKeys.h"

#include "IniDocument.h"
#include "IniFile.h"
#include "common/NicknameCheck.h"

namespace tolvex {

namespace {

// The reader and the writer below follow the kinds of the table.
static_assert(settings::Nickname.kind == settings::Kind::Text);
static_assert(settings::Align.kind == settings::Kind::Boolean);
static_assert(settings::BusyMsg.kind == settings::Kind::Text && !settings::BusyMsg.writtenAs);
static_assert(settings::StayOnTop.kind == settings::Kind::Boolean);
static_assert(settings::Port.kind == settings::Kind::Text);
static_assert(settings::OtherNetworks.kind == settings::Kind::Text);

QString section()
{
    return QString::fromLatin1(settings::Section);
}

QString defaultText(const settings::Key& key, const QString& computerName)
{
    return key.defaultValue ? QString::fromLatin1(key.defaultValue) : computerName;
}

} // namespace

StoredSettings StoredSettings::read(const QString& fileName, const QString& computerName)
{
    return read(settings_detail::IniDocument(fileName), computerName);
}

StoredSettings StoredSettings::read(const settings_detail::IniDocument& file,
                                    const QString& computerName)
{
    using namespace settings;
    const auto readText = [&](const Key& key) {
        return file.readString(section(), QString::fromLatin1(key.readAs),
                               defaultText(key, computerName));
    };
    const auto readBoolean = [&](const Key& key) {
        return file.readBool(section(), QString::fromLatin1(key.readAs), key.booleanDefault());
    };

    StoredSettings values;
    values.nickname = readText(Nickname);
    // The file is shared and every user may write it. A nickname that peers
    // would cut (":" or "+") or that no datagram could carry would show this
    // user under another name, or to no one: it counts as missing. An empty
    // one is kept as the file has it.
    const NicknameVerdict stored = checkNickname(values.nickname);
    if (!stored.accepted() && stored.refusal != NicknameRefusal::Empty)
        values.nickname = computerName;
    values.align = readBoolean(Align);
    values.busyMessage = readText(BusyMsg);
    values.stayOnTop = readBoolean(StayOnTop);
    values.port = readText(Port);
    values.otherNetworks = splitNetworkList(readText(settings::OtherNetworks));
    return values;
}

std::array<StoredSettings::KeyWrite, 5> StoredSettings::writes() const
{
    using namespace settings;
    const auto boolean = [](bool value) {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    };
    return {{{&Nickname, nickname},
             {&Align, boolean(align)},
             {&StayOnTop, boolean(stayOnTop)},
             {&Port, port},
             {&OtherNetworks, otherNetworks.join(u',')}}};
}

void StoredSettings::write(IniFile& file) const
{
    for (const KeyWrite& write : writes()) {
        if (write.key == &settings::OtherNetworks &&
            splitNetworkList(file.readString(section(),
                                             QString::fromLatin1(settings::OtherNetworks.readAs),
                                             QString())) == otherNetworks)
            continue;
        file.writeString(section(), QString::fromLatin1(write.key->writtenAs), write.value);
    }
}

QStringList splitNetworkList(const QString& value)
{
    QStringList entries;
    for (const QString& part : value.split(u',')) {
        const QString entry = part.trimmed();
        if (!entry.isEmpty())
            entries << entry;
    }
    return entries;
}

} // namespace tolvex
