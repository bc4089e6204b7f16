// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistorySettings.h"

#include "HistoryPaths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tolvex::history {

namespace {

// Every key with its place in the file.
const QString KeepKey = QStringLiteral("History/Keep");
const QString DaysKey = QStringLiteral("History/Days");
const QString MegabytesKey = QStringLiteral("History/Megabytes");

// Anything missing, not a number or outside 1 to most gives the fallback and is not clamped as in
// the setters: with most 36500, a stored 40000 days reads as 365. Parsing in 64 bits keeps a
// number too large for int from wrapping into range.
int numberIn(const QVariant& value, int fallback, int most)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!value.isValid() || !ok || number < 1 || number > most)
        return fallback;
    return int(number);
}

// Compares the text itself, since QVariant::toBool() takes other non-empty words for true: " TRUE"
// gives true, while "yes" or a missing key gives the fallback.
bool flagIn(const QVariant& value, bool fallback)
{
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

} // namespace

HistorySettings::HistorySettings(const QString& filePath, QObject* parent)
    : QObject(parent), m_filePath(filePath), m_file(filePath, QSettings::IniFormat)
{
    m_keep = flagIn(m_file.value(KeepKey), DefaultKeep);
    m_days = numberIn(m_file.value(DaysKey), DefaultDays, MostDays);
    m_megabytes = numberIn(m_file.value(MegabytesKey), DefaultMegabytes, MostMegabytes);
}

Retention HistorySettings::retention() const
{
    // Widened before multiplying: 3000 megabytes are 3,000,000,000 bytes, more than a 32-bit int
    // holds.
    return Retention{m_days, qint64(m_megabytes) * 1000 * 1000};
}

// The signal goes out before the write, so a failed write leaves the new value in force here. An
// unchanged value is written too, which lets a caller try again.
bool HistorySettings::setKeepHistory(bool keep)
{
    const bool changed = keep != m_keep;
    m_keep = keep;
    if (changed)
        Q_EMIT keepHistoryChanged(keep);
    return write(KeepKey, keep);
}

bool HistorySettings::setKeepDays(int days)
{
    days = std::clamp(days, 1, MostDays);
    // Compared after clamping: asking for 50000 days when 36500 are set announces nothing.
    const bool changed = days != m_days;
    m_days = days;
    if (changed)
        Q_EMIT keepDaysChanged(days);
    return write(DaysKey, days);
}

bool HistorySettings::setMaxMegabytes(int megabytes)
{
    megabytes = std::clamp(megabytes, 1, MostMegabytes);
    const bool changed = megabytes != m_megabytes;
    m_megabytes = megabytes;
    if (changed)
        Q_EMIT maxMegabytesChanged(megabytes);
    return write(MegabytesKey, megabytes);
}

bool HistorySettings::write(const QString& key, const QVariant& value)
{
    // The file is the user's alone from the start: made empty and private
    // before the first write, and kept private by every write after it.
    if (!makePrivateFolder(QFileInfo(m_filePath).absolutePath()) || !makePrivateFile(m_filePath))
        return false;
    m_file.setValue(key, value);
    // Writes at once instead of later from the event loop, so that status() below can tell of this
    // value.
    m_file.sync();
    QFile::setPermissions(m_filePath, QFile::ReadOwner | QFile::WriteOwner);
    return m_file.status() == QSettings::NoError;
}

} // namespace tolvex::history
