// SPDX-License-Identifier: GPL-3.0-or-later
//
// Generated settings files with every kind of line, and generated writes into
// them. Each file is built from a model that knows what every line is, so the
// test knows which line a write must change without parsing the file: the file
// after a write is the file before with only that key's line replaced, or the
// key added at the end of its section, or the section with the key at the end
// of the file; and every key that was not written reads as before.

#include "common/TextCodec.h"
#include "settings/IniFile.h"

#include "TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

using namespace tolvex;
using test::fileBytes;
using test::writeFileBytes;

namespace {

using Random = std::mt19937;

int below(Random& random, int count)
{
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

bool chance(Random& random, int percent)
{
    return below(random, 100) < percent;
}

template <typename T, std::size_t N> const T& pick(Random& random, const T (&items)[N])
{
    return items[below(random, static_cast<int>(N))];
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameName(const QByteArray& left, const QByteArray& right)
{
    return left.toLower() == right.toLower(); // the names here are ASCII
}

// Every byte visible, for failure reports.
std::string shown(const QByteArray& bytes)
{
    std::string result;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            result += "\\n\n";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\t')
            result += "\\t";
        else if (byte < 0x20 || byte >= 0x7F)
            result += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0')).toStdString();
        else
            result += c;
    }
    return result;
}

// The reading rule: blanks around the value go, then one pair of enclosing
// double quotes; the bytes are UTF-8 when they are valid UTF-8.
QString readValue(QByteArray raw)
{
    while (!raw.isEmpty() && isBlank(raw.front()))
        raw.remove(0, 1);
    while (!raw.isEmpty() && isBlank(raw.back()))
        raw.chop(1);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.sliced(1, raw.size() - 2);
    return decodeText(raw);
}

struct Line {
    enum class Role {
        Filler,  ///< blank, a comment, or an unclosed section name
        Content, ///< a line without "=" (or nothing before it), skipped by the reader
        Header,
        Key,
    };
    Role role = Role::Filler;
    QByteArray text;
    QByteArray lineBreak;
    QByteArray name;   ///< a header's section name or a key's name, as read
    QByteArray indent; ///< a key's blanks in front
    QString value;     ///< a key's value, as read
};

Line lineOf(Line::Role role, QByteArray text = {})
{
    Line line;
    line.role = role;
    line.text = std::move(text);
    return line;
}

struct Model {
    bool signature = false;
    QList<Line> lines;

    QByteArray bytesOf(qsizetype from, qsizetype to) const
    {
        QByteArray bytes = from == 0 && signature ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (qsizetype i = from; i < to; ++i)
            bytes += lines[i].text + lines[i].lineBreak;
        return bytes;
    }
    QByteArray bytes() const { return bytesOf(0, lines.size()); }

    QByteArray firstLineBreak() const
    {
        for (const Line& line : lines) {
            if (!line.lineBreak.isEmpty())
                return line.lineBreak;
        }
        return "\n";
    }

    /// What the reader gives for the key: the first line of it in a section of
    /// that name.
    std::optional<QString> value(const QByteArray& section, const QByteArray& key) const
    {
        const std::optional<qsizetype> at = keyLine(section, key);
        return at ? std::optional(lines[*at].value) : std::nullopt;
    }

    std::optional<qsizetype> keyLine(const QByteArray& section, const QByteArray& key) const
    {
        std::optional<QByteArray> current;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].role == Line::Role::Header)
                current = lines[i].name;
            else if (lines[i].role == Line::Role::Key && current && sameName(*current, section) &&
                     sameName(lines[i].name, key))
                return i;
        }
        return std::nullopt;
    }
};

const char* const Blanks[] = {"", "", " ", "\t", "  \t "};
const char* const SectionNames[] = {"Common", "common", "COMMON", "Other", "Unknown section", "x"};
const char* const KeyNames[] = {"Nickname", "nickname", "Align", "align",       "Port",
                                "port",     "BusyMsg",  "x",     "stay_on_top", "legacy key"};

// Bits of values, in UTF-8 and Windows-1252 where they differ.
struct Piece {
    const char* utf8;
    const char* windows1252;
};
const Piece ValuePieces[] = {
    {"a", "a"},
    {"Zz", "Zz"},
    {"0", "0"},
    {" ", " "},
    {"\t", "\t"},
    {"\"", "\""},
    {"\"\"", "\"\""},
    {"=", "="},
    {";", ";"},
    {"#", "#"},
    {"[", "["},
    {"]", "]"},
    {"<<<", "<<<"},
    {"\\", "\\"},
    {"\xC3\xB6", "\xF6"},
    {"\xE2\x82\xAC", "\x80"},
    {"\xF0\x9F\x98\x80", "\xE9"},
};

QByteArray valueBytes(Random& random, bool windows1252)
{
    QByteArray bytes;
    for (int count = below(random, 6); count > 0; --count) {
        const Piece& piece = pick(random, ValuePieces);
        bytes += windows1252 ? piece.windows1252 : piece.utf8;
    }
    return bytes;
}

Line fillerLine(Random& random)
{
    const QByteArray blanks = pick(random, Blanks);
    switch (below(random, 5)) {
    case 0:
        return lineOf(Line::Role::Filler, blanks);
    case 1:
        return lineOf(Line::Role::Filler, blanks + pick(random, {";", "#"}) +
                                              pick(random, {"", " note", "Port=1", "[Common]"}));
    case 2: // never closed: a comment to the reader
        return lineOf(Line::Role::Filler,
                      blanks + '[' + pick(random, SectionNames) + pick(random, {"", " x=1", " ;"}));
    case 3:
        return lineOf(Line::Role::Content,
                      blanks + pick(random, {"junk line", "Nickname", "just words ", "\xF6"}));
    default:
        return lineOf(Line::Role::Content, blanks + pick(random, {"=value only", "= x", "="}));
    }
}

Line headerLine(Random& random)
{
    Line line = lineOf(Line::Role::Header);
    line.name = pick(random, SectionNames);
    line.text = QByteArray(pick(random, Blanks)) + '[' + pick(random, Blanks) + line.name +
                pick(random, Blanks) + ']' + pick(random, {"", "", " ; note", "x=1", " [y]"});
    return line;
}

Line keyLine(Random& random, bool windows1252)
{
    Line line = lineOf(Line::Role::Key);
    line.name = pick(random, KeyNames);
    line.indent = pick(random, Blanks);
    QByteArray raw = valueBytes(random, windows1252);
    if (chance(random, 30))
        raw = '"' + raw + '"';
    raw += pick(random, Blanks);
    line.text = line.indent + line.name + pick(random, Blanks) + '=' + pick(random, Blanks) + raw;
    line.value = readValue(raw);
    return line;
}

Model generatedFile(Random& random)
{
    Model model;
    model.signature = chance(random, 15);
    const bool windows1252 = chance(random, 30);
    const char* const styles[][3] = {
        {"\n", "\n", "\n"}, {"\r\n", "\r\n", "\r\n"}, {"\r", "\r", "\r"}, {"\n", "\r\n", "\r"}};
    const auto& breaks = pick(random, styles);
    for (int count = below(random, 15); count > 0; --count) {
        const int kind = below(random, 10);
        Line line = kind < 3   ? fillerLine(random)
                    : kind < 5 ? headerLine(random)
                               : keyLine(random, windows1252);
        line.lineBreak = breaks[below(random, 3)];
        // After a lone CR, an empty line ending in LF would read as one CR LF.
        if (!model.lines.isEmpty() && model.lines.back().lineBreak == "\r" && line.text.isEmpty())
            line.lineBreak = "\r";
        model.lines.append(line);
    }
    // The last line may end without a line break, unless that would leave it out.
    if (!model.lines.isEmpty() && !model.lines.back().text.isEmpty() && chance(random, 30))
        model.lines.back().lineBreak.clear();
    return model;
}

QString generatedValue(Random& random)
{
    const char16_t* const pieces[] = {
        u"a", u"Zz", u" ",      u"\t",     u"\"",         u"\"\"",         u"=",  u";",   u"#",
        u"[", u"]",  u"\u00F6", u"\u20AC", u"\U0001F600", u"\u00C3\u00B6", u"\n", u"\r\n"};
    QString value;
    for (int count = below(random, 7); count > 0; --count)
        value += QString::fromUtf16(pick(random, pieces));
    return value;
}

// The line a write puts into the file: no line break in it, the key in front.
testing::AssertionResult isKeyLine(const QByteArray& text, const QByteArray& front)
{
    if (text.contains('\n') || text.contains('\r'))
        return testing::AssertionFailure() << "a line break in " << shown(text);
    if (!text.startsWith(front))
        return testing::AssertionFailure()
               << shown(text) << " does not start with " << shown(front);
    return testing::AssertionSuccess();
}

// The bytes between a known head and a known tail of the file after a write.
std::optional<QByteArray> between(const QByteArray& after, const QByteArray& head,
                                  const QByteArray& tail)
{
    if (after.size() < head.size() + tail.size() || !after.startsWith(head) ||
        !after.endsWith(tail))
        return std::nullopt;
    return after.sliced(head.size(), after.size() - head.size() - tail.size());
}

enum class Change { Replaced, Added, SectionAdded };

// Checks that the file after the write of the key is the model's file with
// only the key's line replaced or added, and makes the model the file after.
testing::AssertionResult written(Model& model, const QByteArray& after, const QByteArray& section,
                                 const QByteArray& key, const QString& value, Change& change)
{
    const QByteArray before = model.bytes();
    const QByteArray eol = model.firstLineBreak();
    Line added = lineOf(Line::Role::Key);
    added.name = key;
    added.value = value;

    if (const std::optional<qsizetype> at = model.keyLine(section, key)) {
        // The key's line replaced; its line break and everything else kept.
        Line& line = model.lines[*at];
        const auto text = between(after, model.bytesOf(0, *at),
                                  line.lineBreak + model.bytesOf(*at + 1, model.lines.size()));
        if (!text)
            return testing::AssertionFailure() << "more than the key's line changed";
        if (auto result = isKeyLine(*text, line.indent + key); !result)
            return result;
        line.text = *text;
        line.name = key;
        line.value = value;
        change = Change::Replaced;
        return testing::AssertionSuccess();
    }

    const auto header = std::find_if(model.lines.cbegin(), model.lines.cend(), [&](const Line& l) {
        return l.role == Line::Role::Header && sameName(l.name, section);
    });
    if (header == model.lines.cend()) {
        // The section with the key at the end; a file that ended without a
        // line break still does.
        const bool endsOpen = !model.lines.isEmpty() && model.lines.back().lineBreak.isEmpty();
        const QByteArray head =
            before + (endsOpen ? eol : QByteArray()) + '[' + section + ']' + eol;
        const auto text = between(after, head, endsOpen ? QByteArray() : eol);
        if (!text)
            return testing::AssertionFailure() << "not the section and the key added at the end";
        if (auto result = isKeyLine(*text, key + '='); !result)
            return result;
        if (endsOpen)
            model.lines.back().lineBreak = eol;
        Line newHeader = lineOf(Line::Role::Header, '[' + section + ']');
        newHeader.lineBreak = eol;
        newHeader.name = section;
        model.lines.append(newHeader);
        added.text = *text;
        added.lineBreak = endsOpen ? QByteArray() : eol;
        model.lines.append(added);
        change = Change::SectionAdded;
        return testing::AssertionSuccess();
    }

    // After the last line of the first such section that is neither blank nor
    // a comment, so that what stands in front of the next section stays there.
    qsizetype last = header - model.lines.cbegin();
    for (qsizetype i = last + 1;
         i < model.lines.size() && model.lines[i].role != Line::Role::Header; ++i) {
        if (model.lines[i].role != Line::Role::Filler)
            last = i;
    }
    std::optional<QByteArray> text;
    if (const QByteArray own = model.lines[last].lineBreak; !own.isEmpty()) {
        // Ending as the line before it, so that a lone CR of its own cannot
        // join an LF that follows.
        text = between(after, model.bytesOf(0, last + 1),
                       own + model.bytesOf(last + 1, model.lines.size()));
        added.lineBreak = own;
    } else {
        // The file's last line: it gets a line break, the new one goes without.
        text = between(after, before + eol, {});
        model.lines[last].lineBreak = eol;
    }
    if (!text)
        return testing::AssertionFailure() << "not the key added at the end of its section";
    if (auto result = isKeyLine(*text, key + '='); !result)
        return result;
    added.text = *text;
    model.lines.insert(last + 1, added);
    change = Change::Added;
    return testing::AssertionSuccess();
}

using Reads = std::map<std::pair<QByteArray, QByteArray>, QString>;

const QString Absent = QStringLiteral("(absent)");

// Every key the files may hold, in any section they may have, and some they
// never do.
Reads readEveryKey(const IniFile& file)
{
    Reads values;
    for (const char* section : {"common", "other", "unknown section", "x", "new section"}) {
        for (const char* key : {"nickname", "align", "port", "busymsg", "stay_on_top", "x",
                                "legacy key", "fresh", "never"}) {
            values[{section, key}] =
                file.readString(QString::fromLatin1(section), QString::fromLatin1(key), Absent);
        }
    }
    return values;
}

testing::AssertionResult readsAsModelled(const Reads& reads, const Model& model)
{
    for (const auto& [name, value] : reads) {
        const QString expected = model.value(name.first, name.second).value_or(Absent);
        if (value != expected)
            return testing::AssertionFailure()
                   << '[' << name.first.data() << "] " << name.second.data() << " reads "
                   << value.toStdString() << ", not " << expected.toStdString();
    }
    return testing::AssertionSuccess();
}

TEST(SettingsFileProperty, AWriteChangesTheKeysLineOnlyAndEveryOtherKeyReadsAsBefore)
{
    // A thousand saves, each synced to disk: in memory where there is room.
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir folder(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                             ? shm + QStringLiteral("/tolvex-settings-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/tolvex-settings-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("tolvex.ini"));
    const char* const writtenSections[] = {"Common", "common", "COMMON",
                                           "Other",  "x",      "New section"};
    const char* const writtenKeys[] = {"Nickname", "NICKNAME", "align", "Port",
                                       "BusyMsg",  "x",        "Fresh", "legacy key"};

    std::map<Change, int> changes;
    for (unsigned seed = 1; seed <= 250 && !HasFailure(); ++seed) {
        Random random(seed);
        Model model = generatedFile(random);
        ASSERT_TRUE(writeFileBytes(path, model.bytes()));
        IniFile file(path);
        Reads before = readEveryKey(file);
        ASSERT_TRUE(readsAsModelled(before, model)) << "seed " << seed << ", as generated:\n"
                                                    << shown(model.bytes());

        for (int write = 0; write < 4; ++write) {
            const QByteArray section = pick(random, writtenSections);
            const QByteArray key = pick(random, writtenKeys);
            const QString value = generatedValue(random);
            const QByteArray old = model.bytes();
            file.writeString(QString::fromUtf8(section), QString::fromUtf8(key), value);

            const QByteArray after = fileBytes(path);
            const auto trace = [&] {
                return testing::Message()
                       << "seed " << seed << ", write " << write << ": [" << section.data() << "] "
                       << key.data() << " = " << shown(value.toUtf8()) << "\nbefore:\n"
                       << shown(old) << "\nafter:\n"
                       << shown(after);
            };
            QString stored = value;
            stored.replace(u'\r', u' ').replace(u'\n', u' ');
            Change change{};
            ASSERT_TRUE(written(model, after, section, key, stored, change)) << trace();
            ++changes[change];

            const Reads reads = readEveryKey(file);
            for (const auto& [name, read] : reads) {
                if (!sameName(name.first, section) || !sameName(name.second, key)) {
                    ASSERT_EQ(read, before[name])
                        << '[' << name.first.data() << "] " << name.second.data() << '\n'
                        << trace();
                }
            }
            ASSERT_EQ(file.readString(QString::fromUtf8(section), QString::fromUtf8(key), {}),
                      stored)
                << trace();
            ASSERT_TRUE(readsAsModelled(reads, model)) << trace();
            before = reads;
        }
    }
    // Every way of writing came up, many times.
    for (Change change : {Change::Replaced, Change::Added, Change::SectionAdded})
        EXPECT_GE(changes[change], 100) << static_cast<int>(change);
}

} // namespace
