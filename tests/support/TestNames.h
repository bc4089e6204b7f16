// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readable, stable names for the cases of a table test (TEST_P), so that ctest
// lists "Cases/WrongCommandLine.IsRefusedWithOneLine/a_nickname_with_a_plus"
// rather than the bytes of the case's object, which change from run to run.
// GoogleTest refuses two cases of one table with the same name, so a name
// that is not unique shows up at once.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tolvex::test {

/// A test name made of a description: its ASCII letters and digits, every
/// other run of characters one "_", at the ends too, so that "http://a/" and
/// "http://a" stay apart. Signs are spelt out, since they tell cases apart:
/// "+" as the word "plus", "-" before a number as "minus" ("-1" is "minus1",
/// but "--nick" is "_nick"). A name that would start with a digit starts with
/// "_", so that it never passes for a case's number; an empty one is "empty".
inline std::string testNameOf(std::string_view description)
{
    const auto isAlnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    std::string name;
    bool gap = false;
    for (size_t i = 0; i < description.size(); ++i) {
        const char c = description[i];
        const bool negative = c == '-' && i + 1 < description.size() && description[i + 1] >= '0' &&
                              description[i + 1] <= '9' && (i == 0 || !isAlnum(description[i - 1]));
        if (isAlnum(c)) {
            if (gap)
                name += '_';
            name += c;
            gap = false;
        } else if (c == '+') {
            if (!name.empty())
                name += '_';
            name += "plus";
            gap = true;
        } else if (negative) {
            if (!name.empty())
                name += '_';
            name += "minus";
            gap = false;
        } else {
            gap = true;
        }
    }
    if (gap)
        name += '_';
    if (name.empty())
        return "empty";
    if (name.front() >= '0' && name.front() <= '9')
        name.insert(name.begin(), '_');
    return name;
}

inline std::string testNameOf(const char* description)
{
    return testNameOf(std::string_view(description ? description : ""));
}

inline std::string testNameOf(const std::string& description)
{
    return testNameOf(std::string_view(description));
}

inline std::string testNameOf(const QByteArray& description)
{
    return testNameOf(
        std::string_view(description.constData(), static_cast<size_t>(description.size())));
}

/// A number in a test name; "minus" stands for the sign, which a name
/// cannot hold.
inline std::string testNameOf(long long number)
{
    return number < 0 ? "minus" + std::to_string(-number) : std::to_string(number);
}

inline std::string testNameOf(const QString& description)
{
    const QByteArray utf8 = description.toUtf8();
    return testNameOf(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

/// The name generator of a table whose cases describe themselves in a member:
///     INSTANTIATE_TEST_SUITE_P(Cases, Table, Values(...), NamedBy<&Case::description>());
template <auto Member> struct NamedBy {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return testNameOf(info.param.*Member);
    }
};

/// The name generator of a table whose cases are named by a function of the
/// case: NamedWith([](const Case& c) { return ...; }).
template <typename Describe> struct NamedWith {
    explicit NamedWith(Describe describe) : m_describe(describe) {}

    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return testNameOf(m_describe(info.param));
    }

private:
    Describe m_describe;
};

} // namespace tolvex::test
