// SPDX-License-Identifier: GPL-3.0-or-later
// A program that only exists to be read by the version tests.
int main()
{
    return 0;
}
