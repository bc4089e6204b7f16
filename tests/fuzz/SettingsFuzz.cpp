// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as the settings file: read as the options dialog reads it at
// start, written back as its "Ok" writes it, and written once more.
//
// Properties:
// - reading never fails: every key has a value, and a key read alone gives
//   what the reading of all of them gave;
// - the nickname read is one the program can announce;
// - a write either fails and leaves the file as it was, or succeeds, and then
//   reading the file gives back every value read before, the busy text
//   (which the program never writes) included;
// - a second write of the same values gives the same bytes as the first.

#include "FuzzCheck.h"

#include "messaging/WireFormat.h"
#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <functional>

using namespace tolvex;
using tolvex::fuzz::shown;

namespace {

const QString ComputerName = QStringLiteral("alpha");

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void replaceWith(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QString describe(const StoredSettings& s)
{
    return QStringLiteral("nickname %1 align %2 busy %3 stay %4 port %5")
        .arg(shown(s.nickname))
        .arg(s.align)
        .arg(shown(s.busyMessage))
        .arg(s.stayOnTop)
        .arg(shown(s.port));
}

/// Writes the values key by key, in the order of the options dialog's "Ok";
/// false when a write was refused, which must leave the file as it was.
bool writeOrRefuse(const StoredSettings& values, const QString& path)
{
    using namespace settings;
    IniFile file(path);
    const QString section = QString::fromLatin1(Section);
    const auto key = [](const Key& entry) { return QString::fromLatin1(entry.writtenAs); };
    const std::function<void()> writes[] = {
        [&] { file.writeString(section, key(Nickname), values.nickname); },
        [&] { file.writeBool(section, key(Align), values.align); },
        [&] { file.writeBool(section, key(StayOnTop), values.stayOnTop); },
        [&] { file.writeString(section, key(Port), values.port); },
    };
    for (const std::function<void()>& write : writes) {
        const QByteArray before = contentsOf(path);
        try {
            write();
        } catch (const SettingsWriteError&) {
            FUZZ_CHECK_SAYING(contentsOf(path) == before, shown(before));
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("tolvex.ini"));
    const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    replaceWith(path, original);

    const StoredSettings read = StoredSettings::read(path, ComputerName);
    const IniFile file(path);
    const QString section = QString::fromLatin1(settings::Section);
    FUZZ_CHECK(file.readString(section, QString::fromLatin1(settings::BusyMsg.readAs),
                               QString::fromLatin1(settings::BusyMsg.defaultValue)) ==
               read.busyMessage);
    FUZZ_CHECK(file.readBool(section, QString::fromLatin1(settings::Align.readAs),
                             settings::Align.booleanDefault()) == read.align);
    FUZZ_CHECK_SAYING(wire::toDatagram(wire::joinText(read.nickname, 1)).size() <=
                          wire::MaxDatagramSize,
                      QString::number(read.nickname.size()));

    if (!writeOrRefuse(read, path))
        return 0;
    const QByteArray firstWrite = contentsOf(path);
    const StoredSettings readBack = StoredSettings::read(path, ComputerName);
    FUZZ_CHECK_SAYING(readBack == read, describe(read) + u'\n' + describe(readBack) + u'\n' +
                                            shown(original) + u'\n' + shown(firstWrite));

    // The second time as the options dialog writes.
    IniFile again(path);
    readBack.write(again);
    const QByteArray secondWrite = contentsOf(path);
    FUZZ_CHECK_SAYING(secondWrite == firstWrite,
                      shown(original) + u'\n' + shown(firstWrite) + u'\n' + shown(secondWrite));
    return 0;
}
