#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every test that ctest lists has a readable name that stays the same from run
# to run: no case of a table test is named by its number or by the bytes of its
# value.
#
# Usage: test_names_test.sh CTEST BUILD_DIR
list=$("$1" --test-dir "$2" -N) || exit 1
echo "$list" | grep -q '^Total Tests: [1-9]' || { echo "ctest lists no tests"; exit 1; }
if echo "$list" | grep -E '/[0-9]+$|object <|GetParam'; then
    echo "the tests above are named by a number or by the bytes of their value:"
    echo "give their INSTANTIATE_TEST_SUITE_P a name generator (tests/support/TestNames.h)"
    exit 1
fi
echo "every test name is readable"
