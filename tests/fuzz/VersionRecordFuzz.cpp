// SPDX-License-Identifier: GPL-3.0-or-later
//
// The version record reader on any file, and on program files composed here
// from the input: either ELF class and byte order, other sections before and
// after the record's, padding behind the record.
//
// Properties:
// - a file without a readable record leaves the caller's record untouched and
//   gives the unknown version texts; a record that is read carries the
//   signature, and the version texts are made of its numbers;
// - from a composed program file the reader gives back exactly the record
//   that was put in.

#include "FuzzCheck.h"

#include "settings/VersionInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <vector>

using namespace tolvex;

namespace {

const FixedFileInfo Untouched{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

QString fileWith(const QByteArray& bytes)
{
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("program"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    return path;
}

/// Writes numbers into an ELF image in its byte order.
class Image {
public:
    Image(bool wide, bool bigEndian) : m_wide(wide), m_bigEndian(bigEndian) {}

    QByteArray bytes;

    void put(qsizetype at, quint64 value, int width)
    {
        if (bytes.size() < at + width)
            bytes.resize(at + width, '\0');
        auto* data = reinterpret_cast<uchar*>(bytes.data()) + at;
        switch (width) {
        case 2:
            m_bigEndian ? qToBigEndian(quint16(value), data)
                        : qToLittleEndian(quint16(value), data);
            break;
        case 4:
            m_bigEndian ? qToBigEndian(quint32(value), data)
                        : qToLittleEndian(quint32(value), data);
            break;
        default:
            m_bigEndian ? qToBigEndian(value, data) : qToLittleEndian(value, data);
        }
    }

    qsizetype append(const QByteArray& content, int alignment)
    {
        while (bytes.size() % alignment != 0)
            bytes.append('\0');
        const qsizetype at = bytes.size();
        bytes.append(content);
        return at;
    }

    bool wide() const { return m_wide; }
    bool bigEndian() const { return m_bigEndian; }

private:
    bool m_wide;
    bool m_bigEndian;
};

struct SectionSpec {
    QByteArray name;
    quint32 type;
    QByteArray content;
};

struct Composed {
    QByteArray file;
    FixedFileInfo record;
};

Composed composeProgram(FuzzedDataProvider& input)
{
    Image image(input.ConsumeBool(), input.ConsumeBool());
    const bool wide = image.wide();

    std::array<std::uint32_t, 11> words{FixedFileInfoSignature};
    for (std::size_t i = 1; i < words.size(); ++i)
        words[i] = input.ConsumeIntegral<std::uint32_t>();
    const FixedFileInfo record{words[0], words[1], words[2], words[3], words[4], words[5],
                               words[6], words[7], words[8], words[9], words[10]};
    QByteArray recordBytes(44 + input.ConsumeIntegralInRange(0, 64), '\0');
    {
        Image recordImage(wide, image.bigEndian());
        recordImage.bytes = recordBytes;
        for (std::size_t i = 0; i < words.size(); ++i)
            recordImage.put(static_cast<qsizetype>(4 * i), words[i], 4);
        recordBytes = recordImage.bytes;
    }

    std::vector<SectionSpec> sections;
    const int others = input.ConsumeIntegralInRange(0, 4);
    const int recordPlace = input.ConsumeIntegralInRange(0, others);
    for (int i = 0; i < others; ++i) {
        QByteArray name = QByteArray::fromStdString(input.ConsumeRandomLengthString(24));
        name.replace('\0', 'x');
        if (name == VersionRecordSection)
            name += 'x';
        const quint32 type = input.ConsumeBool() ? SHT_PROGBITS : SHT_NOBITS;
        const QByteArray content = QByteArray::fromStdString(input.ConsumeRandomLengthString(64));
        sections.push_back({name, type, type == SHT_NOBITS ? QByteArray() : content});
    }
    sections.insert(sections.begin() + recordPlace,
                    {QByteArray(VersionRecordSection), SHT_PROGBITS, recordBytes});

    // Section 0 is the null section, then the name table, then the others.
    QByteArray names("\0.shstrtab", 11);
    std::vector<quint32> nameOffsets;
    for (const SectionSpec& section : sections) {
        nameOffsets.push_back(static_cast<quint32>(names.size()));
        names += section.name + '\0';
    }

    const qsizetype headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    const qsizetype entrySize = wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    image.bytes = QByteArray(headerSize, '\0');
    image.bytes.replace(0, SELFMAG, ELFMAG);
    image.bytes[EI_CLASS] = wide ? ELFCLASS64 : ELFCLASS32;
    image.bytes[EI_DATA] = image.bigEndian() ? ELFDATA2MSB : ELFDATA2LSB;
    image.bytes[EI_VERSION] = EV_CURRENT;

    const qsizetype namesAt = image.append(names, 1);
    std::vector<qsizetype> contentAt;
    for (const SectionSpec& section : sections)
        contentAt.push_back(image.append(section.content, 4));
    const qsizetype tableAt = image.append(QByteArray((sections.size() + 2) * entrySize, '\0'), 8);

    const int address = wide ? 8 : 4;
    const auto putHeader = [&](std::size_t index, quint32 name, quint32 type, quint64 offset,
                               quint64 size) {
        const qsizetype at = tableAt + static_cast<qsizetype>(index) * entrySize;
        image.put(at + (wide ? offsetof(Elf64_Shdr, sh_name) : offsetof(Elf32_Shdr, sh_name)), name,
                  4);
        image.put(at + (wide ? offsetof(Elf64_Shdr, sh_type) : offsetof(Elf32_Shdr, sh_type)), type,
                  4);
        image.put(at + (wide ? offsetof(Elf64_Shdr, sh_offset) : offsetof(Elf32_Shdr, sh_offset)),
                  offset, address);
        image.put(at + (wide ? offsetof(Elf64_Shdr, sh_size) : offsetof(Elf32_Shdr, sh_size)), size,
                  address);
    };
    putHeader(1, 1, SHT_STRTAB, quint64(namesAt), quint64(names.size()));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // A section without bytes still has a size; it takes no room in the file.
        const quint64 size = sections[i].type == SHT_NOBITS ? 4096 : sections[i].content.size();
        putHeader(i + 2, nameOffsets[i], sections[i].type, quint64(contentAt[i]), size);
    }

    const quint64 count = sections.size() + 2;
    if (wide) {
        image.put(offsetof(Elf64_Ehdr, e_shoff), quint64(tableAt), 8);
        image.put(offsetof(Elf64_Ehdr, e_ehsize), quint64(headerSize), 2);
        image.put(offsetof(Elf64_Ehdr, e_shentsize), quint64(entrySize), 2);
        image.put(offsetof(Elf64_Ehdr, e_shnum), count, 2);
        image.put(offsetof(Elf64_Ehdr, e_shstrndx), 1, 2);
    } else {
        image.put(offsetof(Elf32_Ehdr, e_shoff), quint64(tableAt), 4);
        image.put(offsetof(Elf32_Ehdr, e_ehsize), quint64(headerSize), 2);
        image.put(offsetof(Elf32_Ehdr, e_shentsize), quint64(entrySize), 2);
        image.put(offsetof(Elf32_Ehdr, e_shnum), count, 2);
        image.put(offsetof(Elf32_Ehdr, e_shstrndx), 1, 2);
    }
    return {image.bytes, record};
}

QString versionText(const FixedFileInfo& record)
{
    return QStringLiteral("Version %1.%2.%3 Build %4")
        .arg(record.fileVersionMS >> 16)
        .arg(record.fileVersionMS & 0xFFFF)
        .arg(record.fileVersionLS >> 16)
        .arg(record.fileVersionLS & 0xFFFF);
}

/// What the texts say of a program file whose record reads as `record`.
void checkTexts(const QString& path, const FixedFileInfo& record)
{
    const QString version = GetVersionString(path);
    FUZZ_CHECK_SAYING(version == versionText(record), fuzz::shown(version));
    FUZZ_CHECK(mainWindowCaption(version).startsWith(u"Tolvex, Build "));
}

void checkAnyFile(const QString& path)
{
    FixedFileInfo record = Untouched;
    if (!GetFixedFileInfo(path, record)) {
        FUZZ_CHECK(record == Untouched);
        FUZZ_CHECK(GetVersionString(path) == u"Version unknown Build unknown");
        FUZZ_CHECK(versionNumber(path) == u"unknown");
        return;
    }
    FUZZ_CHECK(record.signature == FixedFileInfoSignature);
    checkTexts(path, record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses: the rest as a file of its own, or as the
    // choices that compose a program file.
    // Each input writes its file once: the reader is what is fuzzed, and the
    // file system would otherwise take most of the time.
    if (data[0] % 2 == 0) {
        checkAnyFile(fileWith(
            QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))));
        return 0;
    }
    FuzzedDataProvider input(data + 1, size - 1);
    const Composed composed = composeProgram(input);
    const QString path = fileWith(composed.file);
    FixedFileInfo record = Untouched;
    FUZZ_CHECK_SAYING(GetFixedFileInfo(path, record), fuzz::shown(composed.file));
    FUZZ_CHECK(record == composed.record);
    checkTexts(path, record);
    return 0;
}
