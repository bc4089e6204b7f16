// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"

#include "IniDocument.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace tolvex {

using settings_detail::IniDocument;

namespace {

QString writeErrorText(const QString& fileName)
{
    return QStringLiteral("Unable to write to %1").arg(fileName);
}

} // namespace

SettingsWriteError::SettingsWriteError(const QString& fileName)
    : std::runtime_error(writeErrorText(fileName).toStdString()), m_fileName(fileName),
      m_text(writeErrorText(fileName))
{
}

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    return IniDocument(m_fileName).readString(section, key, defaultValue);
}

std::optional<QString> IniFile::readValue(const QString& section, const QString& key) const
{
    return IniDocument(m_fileName).value(section, key);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return IniDocument(m_fileName).readBool(section, key, defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const std::optional<IniDocument> written =
        IniDocument(m_fileName).withValue(section, key, value);
    if (!written)
        throw SettingsWriteError(m_fileName);
    const QByteArray& bytes = written->bytes();

    // Only a file of the settings folder is ever written: a symbolic link put
    // in the file's place is followed only as long as it stays in the folder,
    // so that nobody can make a user's write replace another file of theirs.
    const std::optional<QString> target = settings_detail::writeTarget(m_fileName);
    if (!target)
        throw SettingsWriteError(m_fileName);

    // A user may write the shared file but not its folder (see the install
    // rule): then the file is written in place instead of being replaced.
    const QByteArray folder = QFile::encodeName(QFileInfo(*target).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (!settings_detail::writeInPlace(*target, bytes))
            throw SettingsWriteError(m_fileName);
        return;
    }
    QSaveFile file(*target);
    // Unbuffered and checked at every step: Qt 6.4's commit() does not notice
    // that flushing its buffer failed (a full disk, a size limit) and puts the
    // cut file in place of the whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw SettingsWriteError(m_fileName);
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace tolvex
