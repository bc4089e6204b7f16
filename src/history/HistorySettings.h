// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's own history settings: whether to keep a history, for how many
// days and up to what size. They live in a file of the user's (not in the
// machine-wide settings file), readable by the user alone. Whoever shows or
// follows a setting follows its signal.

#include "HistoryRetention.h"

#include <QObject>
#include <QSettings>
#include <QString>

namespace tolvex::history {

class HistorySettings : public QObject {
    Q_OBJECT
public:
    static constexpr bool DefaultKeep = true;
    static constexpr int DefaultDays = 365;
    static constexpr int DefaultMegabytes = 200;
    static constexpr int MostDays = 36500;
    static constexpr int MostMegabytes = 1000000;

    /// Reads the settings from the file; what is missing or not a number in
    /// range takes its default.
    explicit HistorySettings(const QString& filePath, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }

    bool keepHistory() const { return m_keep; }
    /// Kept to 1 to MostDays.
    int keepDays() const { return m_days; }
    /// Kept to 1 to MostMegabytes.
    int maxMegabytes() const { return m_megabytes; }
    Retention retention() const;

    // Each setter takes the value (brought into range), announces a change,
    // and writes the file; false when the file could not be written.
    bool setKeepHistory(bool keep);
    bool setKeepDays(int days);
    bool setMaxMegabytes(int megabytes);

Q_SIGNALS:
    void keepHistoryChanged(bool keep);
    void keepDaysChanged(int days);
    void maxMegabytesChanged(int megabytes);

private:
    bool write(const QString& key, const QVariant& value);

    QString m_filePath;
    QSettings m_file;
    bool m_keep = DefaultKeep;
    int m_days = DefaultDays;
    int m_megabytes = DefaultMegabytes;
};

} // namespace tolvex::history
