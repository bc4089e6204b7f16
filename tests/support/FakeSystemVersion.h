// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemVersion.h"

namespace tolvex::test {

/// A version record given by the test. By default a system without
/// translucency ("Windows NT 6").
class FakeSystemVersion final : public SystemVersion {
public:
    FakeSystemVersion(int platform = 2, int majorValue = 6)
        : platformNumber(platform), majorNumber(majorValue)
    {
    }
    int platformId() const override { return platformNumber; }
    int majorVersion() const override { return majorNumber; }

    /// The one record that offers translucency.
    static FakeSystemVersion translucent() { return {2, 5}; }

    int platformNumber;
    int majorNumber;
};

} // namespace tolvex::test
