// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as the settings file: read as the options dialog reads it at
// start, written back as its "Ok" writes it, and a key written once more. All
// of it in memory, through the document that IniFile reads from and writes
// through: what IniFile adds (the atomic save, links, the file system's
// refusals) is the unit tests' part, and leaving out its synced saves lets a
// run try millions of files.
//
// Properties:
// - reading never fails: every key has a value, and a key read alone gives
//   what the reading of all of them gave;
// - the nickname read is one the program can announce;
// - the lines the writer goes by are the ones the reader reads: the first
//   line of every key in every section gives the value SimpleIni gives, and
//   there is no key that only one of them sees;
// - a file that was not read whole is never written; any other write goes
//   through (the inputs are far below the size limit);
// - each write changes the bytes within one line, or adds a line (with its
//   section), and the written key reads back as written (line breaks as
//   blanks);
// - after "Ok", every key it did not write reads as before, in every section,
//   and every value read before reads back, the busy text included;
// - writing any of those keys again with its value changes no byte.

#include "FuzzCheck.h"

#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "settings/IniDocument.h"
#include "settings/IniFile.h"
#include "settings/IniLines.h"
#include "settings/SettingsKeys.h"

#include <QHash>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace tolvex;
using tolvex::fuzz::shown;
using tolvex::settings_detail::IniDocument;

namespace {

const QString ComputerName = QStringLiteral("alpha");
const QString Section = QString::fromLatin1(settings::Section);

QByteArray asciiLower(QByteArrayView name)
{
    QByteArray lowered(name.data(), name.size());
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

QByteArray nameOf(QByteArrayView section, QByteArrayView key)
{
    return asciiLower(section) + '\0' + asciiLower(key);
}

bool sameEntry(const IniDocument::Entry& left, const IniDocument::Entry& right)
{
    return settings_detail::sameName(left.section, right.section) &&
           settings_detail::sameName(left.key, right.key) && left.value == right.value;
}

/// The lines IniDocument's writer goes by give what SimpleIni reads: the first
/// line of every key in every section, and no key besides.
void checkLinesAgreeWithTheReader(const IniDocument& document,
                                  const QList<IniDocument::Entry>& read)
{
    const QByteArray& text = document.bytes();
    QHash<QByteArray, QString> firstLines;
    settings_detail::IniLineReader lines(text);
    settings_detail::IniLine line;
    QByteArrayView section;
    while (lines.next(line)) {
        if (line.kind == settings_detail::IniLine::Kind::Section) {
            section = line.name(text);
        } else if (line.kind == settings_detail::IniLine::Kind::Key) {
            const QByteArray name = nameOf(section, line.name(text));
            if (!firstLines.contains(name))
                firstLines.insert(name, decodeText(line.value(text).toByteArray()));
        }
    }
    FUZZ_CHECK_SAYING(firstLines.size() == read.size(), shown(text));
    for (const IniDocument::Entry& entry : read) {
        const auto found = firstLines.constFind(nameOf(entry.section, entry.key));
        FUZZ_CHECK_SAYING(found != firstLines.cend(),
                          shown(entry.section + '/' + entry.key) + u'\n' + shown(text));
        FUZZ_CHECK_SAYING(*found == entry.value,
                          shown(*found) + u'\n' + shown(entry.value) + u'\n' + shown(text));
    }
}

/// The lines of a piece of a settings file that starts at a line, each with
/// its line break.
QList<QByteArrayView> linesOf(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        if (end < text.size())
            end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        lines.append(text.sliced(start, end - start));
        start = end;
    }
    return lines;
}

bool isLineStart(QByteArrayView text, qsizetype at)
{
    if (at == 0 || at == text.size())
        return true;
    const char before = text[at - 1];
    return before == '\n' || (before == '\r' && text[at] != '\n');
}

/// The largest length up to `most` for which `same(length)` holds, where it
/// holds for every length below one it holds for: found by halves, with
/// memcmp doing the comparing (the files are compared after every write).
template <typename Same> qsizetype longest(qsizetype most, Same same)
{
    qsizetype low = 0;
    while (low < most) {
        const qsizetype middle = low + (most - low + 1) / 2;
        if (same(middle))
            low = middle;
        else
            most = middle - 1;
    }
    return low;
}

QByteArrayView lineBreakOf(QByteArrayView line)
{
    qsizetype content = line.size();
    while (content > 0 && (line[content - 1] == '\n' || line[content - 1] == '\r'))
        --content;
    return line.sliced(content);
}

QByteArrayView contentOf(QByteArrayView line)
{
    return line.first(line.size() - lineBreakOf(line).size());
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// Whether the line is one of this key: blanks, the key, blanks, "=".
bool isKeyLine(QByteArrayView line, QByteArrayView key)
{
    QByteArrayView text = contentOf(line);
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    if (text.size() <= key.size() || !settings_detail::sameName(text.first(key.size()), key))
        return false;
    text = text.sliced(key.size());
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    return text.startsWith('=');
}

/// The file after a write of the key is the file before with only the key's
/// line replaced (or left as it was), or the key's line added (after the
/// section's header when that is new too), where a last line without a line
/// break may have got one.
void checkOneLineChanged(const QByteArray& before, const QByteArray& after, QByteArrayView key)
{
    FUZZ_CHECK(before.startsWith(settings_detail::Signature) ==
               after.startsWith(settings_detail::Signature));
    // Only the lines around the bytes that differ are split: from a line start
    // within the common head to one within the common tail, where both files
    // have the same line starts.
    const qsizetype shorter = qMin(before.size(), after.size());
    const qsizetype sameHead = longest(shorter, [&](qsizetype length) {
        return std::memcmp(before.constData(), after.constData(),
                           static_cast<std::size_t>(length)) == 0;
    });
    const qsizetype sameTail = longest(shorter - sameHead, [&](qsizetype length) {
        return std::memcmp(before.constData() + before.size() - length,
                           after.constData() + after.size() - length,
                           static_cast<std::size_t>(length)) == 0;
    });
    // The signature belongs to no line.
    const qsizetype first = before.startsWith(settings_detail::Signature) ? 3 : 0;
    qsizetype from = qMax<qsizetype>(sameHead - 1, first);
    while (from > first && !isLineStart(before, from))
        --from;
    qsizetype to = qMax(before.size() - qMax<qsizetype>(sameTail - 1, 0), from);
    while (!isLineStart(before, to))
        ++to;
    const qsizetype grown = after.size() - before.size();
    const QList<QByteArrayView> oldLines = linesOf(QByteArrayView(before).sliced(from, to - from));
    const QList<QByteArrayView> newLines =
        linesOf(QByteArrayView(after).sliced(from, to + grown - from));
    qsizetype head = 0;
    while (head < oldLines.size() && head < newLines.size() && oldLines[head] == newLines[head])
        ++head;
    qsizetype tail = 0;
    while (tail < oldLines.size() - head && tail < newLines.size() - head &&
           oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail])
        ++tail;

    // Whether the lines between the common head and the last `tail` lines are
    // the key's line replaced, or added.
    const QByteArray header = '[' + Section.toLatin1() + ']';
    const auto oneLineChanged = [&](qsizetype keptAtEnd) {
        const QList<QByteArrayView> old = oldLines.sliced(head, oldLines.size() - head - keptAtEnd);
        QList<QByteArrayView> now = newLines.sliced(head, newLines.size() - head - keptAtEnd);
        if (old.isEmpty() && now.isEmpty())
            return true; // written with the value it had
        if (old.size() == 1 && now.size() == 1) {
            return isKeyLine(old[0], key) && isKeyLine(now[0], key) &&
                   lineBreakOf(old[0]) == lineBreakOf(now[0]);
        }
        // A last line that got a line break stays in front.
        const bool broken = old.size() == 1 && lineBreakOf(old[0]).isEmpty() && !now.isEmpty() &&
                            contentOf(now[0]) == old[0] && !lineBreakOf(now[0]).isEmpty() &&
                            lineBreakOf(now.back()).isEmpty();
        if (broken)
            now.removeFirst();
        return (old.isEmpty() || broken) &&
               ((now.size() == 1 && isKeyLine(now[0], key)) ||
                (now.size() == 2 && contentOf(now[0]) == header && isKeyLine(now[1], key)));
    };
    // The new last line may equal the old one, which then got a line break.
    FUZZ_CHECK_SAYING(oneLineChanged(tail) || oneLineChanged(0),
                      shown(before) + u'\n' + shown(after));
}

/// Values as a write stores them: on one line.
QString oneLine(QString value)
{
    for (QChar& c : value) {
        if (c == u'\r' || c == u'\n' || c == QChar(u'\0'))
            c = u' ';
    }
    return value;
}

/// The keys read, but for those written.
QList<IniDocument::Entry> without(QList<IniDocument::Entry> entries, const StoredSettings& written)
{
    const QByteArray section = Section.toLatin1();
    const auto isWritten = [&](const IniDocument::Entry& entry) {
        if (!settings_detail::sameName(entry.section, section))
            return false;
        const auto writes = written.writes();
        return std::any_of(writes.cbegin(), writes.cend(), [&](const auto& write) {
            return settings_detail::sameName(entry.key, write.key->writtenAs);
        });
    };
    entries.removeIf(isWritten);
    return entries;
}

/// Writes the values as the options dialog's "Ok" does, one key after the
/// other, each write checked on its own; gives the file after them.
IniDocument okPressed(const IniDocument& file, const StoredSettings& values)
{
    std::optional<IniDocument> current;
    const IniDocument* document = &file;
    for (const StoredSettings::KeyWrite& write : values.writes()) {
        const QString key = QString::fromLatin1(write.key->writtenAs);
        std::optional<IniDocument> after = document->withValue(Section, key, write.value);
        FUZZ_CHECK_SAYING(after,
                          shown(document->bytes()) + u'\n' + key + u'=' + shown(write.value));
        checkOneLineChanged(document->bytes(), after->bytes(), write.key->writtenAs);
        FUZZ_CHECK_SAYING(after->value(Section, key) == oneLine(write.value),
                          shown(after->readString(Section, key, {})) + u'\n' + shown(write.value));
        current = std::move(after);
        document = &*current;
    }
    return std::move(*current);
}

} // namespace

// Every input allocates a few hundred times; recording two frames of each
// allocation instead of thirty made the runs here a sixth to a fifth faster.
// To see the whole stacks of a finding's memory, replay it with
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=2";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const IniDocument file = IniDocument::fromBytes(original);

    const StoredSettings read = StoredSettings::read(file, ComputerName);
    FUZZ_CHECK(file.readString(Section, QString::fromLatin1(settings::BusyMsg.readAs),
                               QString::fromLatin1(settings::BusyMsg.defaultValue)) ==
               read.busyMessage);
    FUZZ_CHECK(file.readBool(Section, QString::fromLatin1(settings::Align.readAs),
                             settings::Align.booleanDefault()) == read.align);
    FUZZ_CHECK_SAYING(wire::toDatagram(wire::joinText(read.nickname, 1)).size() <=
                          wire::MaxDatagramSize,
                      QString::number(read.nickname.size()));
    const QList<IniDocument::Entry> keys = file.entries();
    checkLinesAgreeWithTheReader(file, keys);

    if (!file.isWritable()) {
        FUZZ_CHECK(!file.withValue(Section, QStringLiteral("Port"), read.port));
        return 0;
    }
    // Inputs stay far below the size limit, where every write must go through.
    if (original.size() >= IniFile::MaxFileSize / 4)
        return 0;

    const IniDocument firstOk = okPressed(file, read);
    const QList<IniDocument::Entry> keysAfter = firstOk.entries();
    FUZZ_CHECK_SAYING(std::ranges::equal(without(keys, read), without(keysAfter, read), sameEntry),
                      shown(original) + u'\n' + shown(firstOk.bytes()));
    const StoredSettings readBack = StoredSettings::read(firstOk, ComputerName);
    FUZZ_CHECK_SAYING(readBack == read, shown(original) + u'\n' + shown(firstOk.bytes()));

    // The second time, a write of any of the keys (one per input, the cheaper
    // to try many) leaves the bytes as the first time left them.
    const auto writes = readBack.writes();
    const StoredSettings::KeyWrite again = writes[original.size() % writes.size()];
    const std::optional<IniDocument> secondOk =
        firstOk.withValue(Section, QString::fromLatin1(again.key->writtenAs), again.value);
    FUZZ_CHECK(secondOk);
    FUZZ_CHECK_SAYING(secondOk->bytes() == firstOk.bytes(), shown(original) + u'\n' +
                                                                shown(firstOk.bytes()) + u'\n' +
                                                                shown(secondOk->bytes()));
    return 0;
}
