// SPDX-License-Identifier: GPL-3.0-or-later
//
// The user's history settings: their defaults, what a file holds (or holds
// wrongly), the change signals, and a file for the user alone.

#include "HistoryTesting.h"
#include "TempFiles.h"

#include "history/HistorySettings.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace tolvex::history;
using tolvex::test::fileBytes;
using tolvex::test::writeFileBytes;

namespace {

// A new fixture object is built for each test, so each gets its own temporary folder, removed with
// the fixture. The settings path lies two folders deep and neither exists at first: write() makes
// them, and a test that skips it relies on the setters to do so.
class Settings : public ::testing::Test {
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("config/tolvex/history.conf")); }
    void write(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        // A failed ASSERT returns from this helper only, which is why it must be void; the calling
        // test is marked failed but runs on.
        ASSERT_TRUE(writeFileBytes(path(), text));
    }

    QTemporaryDir m_folder;
};

TEST_F(Settings, KeepAYearAndTwoHundredMegabytesByDefault)
{
    HistorySettings settings(path());
    EXPECT_TRUE(settings.keepHistory());
    EXPECT_EQ(settings.keepDays(), 365);
    EXPECT_EQ(settings.maxMegabytes(), 200);
    // A megabyte counts as 1000 * 1000 bytes, so 200 becomes 200,000,000.
    EXPECT_EQ(settings.retention(), (Retention{365, 200LL * 1000 * 1000}));
    // Reading writes nothing.
    EXPECT_FALSE(QFileInfo::exists(path()));
}

struct FileCase {
    const char* name;
    QByteArray text;
    bool keep;
    int days;
    int megabytes;
};

// A number out of range in the file gives the default and not the nearest bound: Days=36501 reads
// as 365, whereas setKeepDays(100000) gives 36500. The last case passes its length, 10, because
// its leading null byte would otherwise end the text.
const FileCase FileCases[] = {
    {"values", "[History]\nKeep=false\nDays=30\nMegabytes=50\n", false, 30, 50},
    {"numbers_for_flags", "[History]\nKeep=0\n", false, 365, 200},
    {"the_largest_values", "[History]\nDays=36500\nMegabytes=1000000\n", true, 36500, 1000000},
    {"zero_is_no_value", "[History]\nDays=0\nMegabytes=0\n", true, 365, 200},
    {"too_large", "[History]\nDays=36501\nMegabytes=99999999999\n", true, 365, 200},
    {"negative", "[History]\nDays=-5\nMegabytes=-1\n", true, 365, 200},
    {"words_for_numbers", "[History]\nKeep=maybe\nDays=many\nMegabytes=lots\n", true, 365, 200},
    {"other_sections_only", "[General]\nDays=3\n", true, 365, 200},
    {"not_a_settings_file", QByteArray("\x00\x01\x02garbage", 10), true, 365, 200},
};

// Adds only the parameter interface, since TestWithParam would bring in a second Test base.
class SettingsFile : public Settings, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFile, TakesWhatItHoldsAndDefaultsForTheRest)
{
    write(GetParam().text);
    HistorySettings settings(path());
    EXPECT_EQ(settings.keepHistory(), GetParam().keep);
    EXPECT_EQ(settings.keepDays(), GetParam().days);
    EXPECT_EQ(settings.maxMegabytes(), GetParam().megabytes);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFile, ::testing::ValuesIn(FileCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Settings, AnnounceEachChangeOnceAndKeepIt)
{
    HistorySettings settings(path());
    QSignalSpy keep(&settings, &HistorySettings::keepHistoryChanged);
    QSignalSpy days(&settings, &HistorySettings::keepDaysChanged);
    QSignalSpy megabytes(&settings, &HistorySettings::maxMegabytesChanged);

    // Setting the value already held returns true but sends no signal. The days go from 365 to 30,
    // stay at 30, then go to 36500: three calls, two signals.
    EXPECT_TRUE(settings.setKeepHistory(false));
    EXPECT_TRUE(settings.setKeepHistory(false));
    EXPECT_TRUE(settings.setKeepDays(30));
    EXPECT_TRUE(settings.setKeepDays(30));
    EXPECT_TRUE(settings.setMaxMegabytes(0));  // brought into range: 1
    EXPECT_TRUE(settings.setKeepDays(100000)); // brought into range: 36500

    ASSERT_EQ(keep.size(), 1);
    EXPECT_EQ(keep.first().at(0).toBool(), false);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days.at(0).at(0).toInt(), 30);
    EXPECT_EQ(days.at(1).at(0).toInt(), 36500);
    ASSERT_EQ(megabytes.size(), 1);
    EXPECT_EQ(megabytes.first().at(0).toInt(), 1);

    // The first object is still alive, so whatever this one reads was written by the setters and
    // not on destruction.
    HistorySettings again(path());
    EXPECT_FALSE(again.keepHistory());
    EXPECT_EQ(again.keepDays(), 36500);
    EXPECT_EQ(again.maxMegabytes(), 1);
    EXPECT_EQ(again.retention(), (Retention{36500, 1000 * 1000}));
}

mode_t modeOf(const QString& path)
{
    // The mask drops the file type and keeps the permission and special bits. A failed stat gives
    // 0, which matches neither 0600 nor 0700, so a missing file fails the comparison.
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(Settings, LiveInAFileForTheUserAlone)
{
    HistorySettings settings(path());
    ASSERT_TRUE(settings.setKeepDays(10));
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(path()).absolutePath()), 0700u);
    EXPECT_EQ(modeOf(m_folder.filePath(QStringLiteral("config"))), 0700u);
    EXPECT_TRUE(fileBytes(path()).contains("Days=10"));
    // A second write must not loosen the mode, however the file is replaced.
    ASSERT_TRUE(settings.setMaxMegabytes(20));
    EXPECT_EQ(modeOf(path()), 0600u);
}

TEST_F(Settings, SayWhenTheFileCannotBeWritten)
{
    // A folder where the file should be.
    QDir().mkpath(path());
    // A folder cannot be opened for writing even by root, so this fails whoever runs the tests.
    HistorySettings settings(path());
    EXPECT_FALSE(settings.setKeepDays(10));
    // The value holds for this run all the same.
    EXPECT_EQ(settings.keepDays(), 10);
}

} // namespace
