// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSystemVersion.h"
#include "TestNames.h"

#include "gui/lumtrans.h"
#include "platform/desktop/WindowSystemVersion.h"

#include <gtest/gtest.h>

using namespace tolvex;
using tolvex::test::FakeSystemVersion;

namespace {

// Feeds made-up platform and major version numbers to the function that names the system and to
// the one that decides on translucency, and compares both answers with a table. Each row becomes a
// test of its own, named after its two numbers. Separate tests cover a missing version record and
// the real window system.
struct VersionCase {
    int platform;
    int major;
    const char* name;
    bool translucent;
};

// The pair of numbers has to be unique in the table, since test names within a suite may not
// repeat.
std::string versionCaseName(const VersionCase& tested)
{
    using tolvex::test::testNameOf;
    return "platform_" + testNameOf(tested.platform) + "_major_" + testNameOf(tested.major);
}

class VersionName : public ::testing::TestWithParam<VersionCase> {};

} // namespace

TEST_P(VersionName, NamesThePlatformAndOnlyNtFiveOffersTranslucency)
{
    const FakeSystemVersion version(GetParam().platform, GetParam().major);
    EXPECT_EQ(GetWindowsVersionName(&version).toStdString(), GetParam().name);
    EXPECT_EQ(translucencySupported(&version), GetParam().translucent);
}

// Translucency needs platform 2 and major 5 together: 4, 6 and 15 on the same platform fail, and
// so does 5 on platforms 1 and 3. An unknown platform has an empty name but keeps the space, hence
// " 5".
INSTANTIATE_TEST_SUITE_P(Translucency, VersionName,
                         ::testing::Values(VersionCase{0, 3, "Windows 3x 3", false},
                                           VersionCase{1, 4, "Windows 95 4", false},
                                           VersionCase{1, 5, "Windows 95 5", false},
                                           VersionCase{2, 4, "Windows NT 4", false},
                                           VersionCase{2, 5, "Windows NT 5", true},
                                           VersionCase{2, 6, "Windows NT 6", false},
                                           VersionCase{2, 15, "Windows NT 15", false},
                                           VersionCase{3, 5, " 5", false},
                                           VersionCase{-1, 0, " 0", false},
                                           VersionCase{2, -5, "Windows NT -5", false}),
                         tolvex::test::NamedWith(versionCaseName));

TEST(Translucency, NoVersionRecordMeansNoTranslucency)
{
    // A null record reads like an unknown platform with major 0, the same text as the row {-1, 0}
    // gives.
    EXPECT_EQ(GetWindowsVersionName(nullptr).toStdString(), " 0");
    EXPECT_FALSE(translucencySupported(nullptr));
}

TEST(Translucency, IsNotOfferedWhereNoWindowIsShown)
{
    // The tests run on the offscreen platform, which has no window system.
    const WindowSystemVersion version;
    EXPECT_FALSE(translucencySupported(&version));
}
