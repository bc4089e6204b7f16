// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/VersionInfo.h"

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

// What `tolvex --version` and `tolvex-cli --version` show after the program's name.
TEST(VersionNumber, ShowsTheFourPartsOfTheRecord)
{
    // The build comes last after a dot here, unlike in the longer text with the word "Build".
    EXPECT_EQ(versionNumber(QStringLiteral(VERSION_PROBE)), u"12.65535.0.4242");
    EXPECT_EQ(versionNumber(), QStringLiteral("%1.%2.%3.%4")
                                   .arg(PROGRAM_VERSION_MAJOR)
                                   .arg(PROGRAM_VERSION_MINOR)
                                   .arg(PROGRAM_VERSION_RELEASE)
                                   .arg(PROGRAM_VERSION_BUILD));
    // A program without a record and a path that doesn't exist give the same word, so callers
    // can't tell the two apart.
    EXPECT_EQ(versionNumber(QStringLiteral(PROGRAM_WITHOUT_RECORD)), u"unknown");
    EXPECT_EQ(versionNumber(QStringLiteral("/nonexistent/program")), u"unknown");
}

} // namespace
