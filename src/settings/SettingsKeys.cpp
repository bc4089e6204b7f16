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
static_assert(settings::OtherNetworks.kind == settings::Kind::Text &&
              !settings::OtherNetworks.writtenAs);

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
    using namespace settings;
    const settings_detail::IniDocument file(fileName);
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

void StoredSettings::write(IniFile& file) const
{
    using namespace settings;
    const auto key = [](const Key& entry) { return QString::fromLatin1(entry.writtenAs); };
    file.writeString(section(), key(Nickname), nickname);
    file.writeBool(section(), key(Align), align);
    file.writeBool(section(), key(StayOnTop), stayOnTop);
    file.writeString(section(), key(Port), port);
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
