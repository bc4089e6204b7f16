// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/VersionInfo.h"

#include "TempFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <cstddef>
#include <functional>

using namespace tolvex;
using test::fileBytes;
using test::writeFileBytes;

namespace {

// From the build: the project's version and the version text it gives.
constexpr std::uint32_t ProgramVersionMS = (PROGRAM_VERSION_MAJOR << 16) | PROGRAM_VERSION_MINOR;
// The release takes the high 16 bits and the build the low 16, so release 9 with build 258 would
// give 0x00090102.
constexpr std::uint32_t ProgramVersionLS = (PROGRAM_VERSION_RELEASE << 16) | PROGRAM_VERSION_BUILD;
const QString ProgramVersionText = QStringLiteral(PROGRAM_VERSION_TEXT);
const QString ProgramCaption = QStringLiteral(PROGRAM_CAPTION);

// Both number places read as a word here, so the caption made from this text ends in "Build
// unknown".
const QString UnknownVersionText = QStringLiteral("Version unknown Build unknown");

// A record no reader would make up, to see that a failed read leaves it alone.
FixedFileInfo untouchedRecord()
{
    // Eleven different values, none of them the real signature, so a single field written or
    // swapped by a failed read shows up in the comparison.
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
}

TEST(VersionInfo, ReadsTheRecordOfTheProgramFile)
{
    // Both paths name the running test program, once through the link that the kernel keeps and
    // once by its own path, so the reader has to follow a symbolic link.
    for (const QString& program :
         {QStringLiteral("/proc/self/exe"), QCoreApplication::applicationFilePath()}) {
        SCOPED_TRACE(program.toStdString());
        FixedFileInfo record;
        // An assertion that ends the test, because the fields checked below mean nothing after a
        // failed read.
        ASSERT_TRUE(GetFixedFileInfo(program, record));
        EXPECT_EQ(record.signature, 0xFEEF04BDu);
        EXPECT_EQ(record.structureVersion, 0x00010000u);
        EXPECT_EQ(record.fileVersionMS, ProgramVersionMS);
        EXPECT_EQ(record.fileVersionLS, ProgramVersionLS);
        EXPECT_EQ(record.productVersionMS, ProgramVersionMS);
        EXPECT_EQ(record.productVersionLS, ProgramVersionLS);
        EXPECT_EQ(record.fileType, 1u);
        EXPECT_EQ(GetVersionString(program), ProgramVersionText);
    }
    // Without a path the text has to be that of the running program, the same as in the loop
    // above.
    EXPECT_EQ(GetVersionString(), ProgramVersionText);
    EXPECT_EQ(mainWindowCaption(GetVersionString()), ProgramCaption);
}

TEST(VersionInfo, FollowsTheRecordInTheFileNotTheOneBuiltIn)
{
    // A program built with a record of its own: 12.65535.0.4242.
    const QString probe = QStringLiteral(VERSION_PROBE);
    FixedFileInfo record;
    ASSERT_TRUE(GetFixedFileInfo(probe, record));
    // 12 is 0x000C and 65535 is 0xFFFF. The low half is filled completely, so a carry or a sign
    // extension into the major number would show.
    EXPECT_EQ(record.fileVersionMS, 0x000CFFFFu);
    // Release 0 leaves the high half empty, and 4242 is 0x1092.
    EXPECT_EQ(record.fileVersionLS, 0x00001092u);
    EXPECT_EQ(GetVersionString(probe), "Version 12.65535.0 Build 4242");
    EXPECT_EQ(mainWindowCaption(GetVersionString(probe)), "Tolvex, Build 4242");
}

TEST(VersionInfo, CaptionTakesTheTextFromItsFirstBuild)
{
    // The caption keeps everything from the first "Build" on, so a second one stays in the text.
    // Where the word is missing the whole text is kept, and an empty text leaves just the prefix.
    const std::pair<QString, QString> cases[] = {
        {"Version 2.1.6 Build 358", "Tolvex, Build 358"},
        {UnknownVersionText, "Tolvex, Build unknown"},
        {"Build 1 Build 2", "Tolvex, Build 1 Build 2"},
        {"Version 2", "Tolvex, Version 2"},
        {"", "Tolvex, "},
    };
    for (const auto& [version, caption] : cases)
        EXPECT_EQ(mainWindowCaption(version), caption) << version.toStdString();
}

// A small ELF file made field by field: a null section, the section name table
// and the version record. Tests spoil one field at a time.
struct ElfImage {
    bool wide = true;       // 64 bit
    bool bigEndian = false; // byte order
    QByteArray ident;       // e_ident
    // This and the next three fields go into the ELF header as they are. Spoiling them changes
    // what the header claims but not where bytes() puts the table.
    quint64 sectionTable = 0;
    quint16 sectionHeaderSize = 0;
    quint16 sectionCount = 3;
    quint16 namesIndex = 1;
    struct Header {
        quint32 name, type;
        quint64 offset, size;
    };
    // Entry 0 stays all zero, as the null section; make() fills entry 1 for the name table and
    // entry 2 for the record.
    Header sections[3]{};
    // The length is given because the text holds null bytes, at which a plain C string would end.
    // The name .shstrtab starts at offset 1 and .tolvex_version at 11; the latter's closing null
    // is byte 26.
    QByteArray names = QByteArray("\0.shstrtab\0.tolvex_version\0", 27);
    // Version 7.8.9 build 258: 0x00070008 holds 7 and 8, 0x00090102 holds 9 and 258. Both bytes of
    // the build are set and differ, so a wrong byte order changes the number.
    std::uint32_t record[11] = {
        0xFEEF04BD, 0x00010000, 0x00070008, 0x00090102, 0x00070008, 0x00090102, 0x3F, 0, 0, 1, 0};
    // Where the payload lies in the file, whatever the headers say.
    qint64 namesAt = 0, recordAt = 0, tableAt = 0;

    // Lays the parts out one after another: ELF header, names, record, section table. The headers
    // describe exactly that layout, so the image is readable until a test changes a field.
    static ElfImage make(bool wide, bool bigEndian)
    {
        ElfImage image;
        image.wide = wide;
        image.bigEndian = bigEndian;
        image.ident = QByteArray(EI_NIDENT, '\0');
        image.ident.replace(0, SELFMAG, ELFMAG);
        image.ident[EI_CLASS] = wide ? ELFCLASS64 : ELFCLASS32;
        image.ident[EI_DATA] = bigEndian ? ELFDATA2MSB : ELFDATA2LSB;
        image.ident[EI_VERSION] = EV_CURRENT;
        image.namesAt = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        // Rounds up to a multiple of 4: in a 64 bit file 64 + 27 ends at 91 and the record starts
        // at 92; in a 32 bit file 52 + 27 ends at 79 and it starts at 80.
        image.recordAt = (image.namesAt + image.names.size() + 3) & ~3;
        // The record is 44 bytes, eleven fields of four. The table is rounded up to a multiple of
        // 8, so it starts at 136 in a 64 bit file and at 128 in a 32 bit one.
        image.tableAt = (image.recordAt + 44 + 7) & ~7;
        image.sectionTable = static_cast<quint64>(image.tableAt);
        image.sectionHeaderSize = wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        image.sections[1] = {1, SHT_STRTAB, quint64(image.namesAt), quint64(image.names.size())};
        // 11 is the offset of the section's name within names, so it has to change along with that
        // text.
        image.sections[2] = {11, SHT_PROGBITS, quint64(image.recordAt), 44};
        return image;
    }

    // Places the payload by namesAt, recordAt and tableAt, and writes the header fields as they
    // stand. A spoiled offset or size therefore yields a file whose headers disagree with its
    // contents.
    QByteArray bytes() const
    {
        const qint64 headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        const qint64 entrySize = wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        // The file ends right behind the third section header, at 136 + 3 * 64 = 328 bytes for 64
        // bit. Bytes not written below stay zero, among them the file type and machine in the ELF
        // header.
        QByteArray file(tableAt + 3 * entrySize, '\0');
        file.replace(0, ident.size(), ident);
        // Writes the low bytes of the value in the file's byte order. Nothing checks the position,
        // so it must lie within the size reserved above; other widths than 2 and 4 write eight
        // bytes.
        const auto put = [&](qint64 at, quint64 value, int width) {
            uchar* data = reinterpret_cast<uchar*>(file.data()) + at;
            switch (width) {
            case 2:
                bigEndian ? qToBigEndian(quint16(value), data)
                          : qToLittleEndian(quint16(value), data);
                break;
            case 4:
                bigEndian ? qToBigEndian(quint32(value), data)
                          : qToLittleEndian(quint32(value), data);
                break;
            default:
                bigEndian ? qToBigEndian(value, data) : qToLittleEndian(value, data);
            }
        };
        // Offsets and sizes in a section header are 8 bytes wide in a 64 bit file and 4 in a 32
        // bit one, while name and type take 4 in both.
        const int address = wide ? 8 : 4;
        if (wide) {
            put(offsetof(Elf64_Ehdr, e_shoff), sectionTable, 8);
            put(offsetof(Elf64_Ehdr, e_ehsize), quint64(headerSize), 2);
            put(offsetof(Elf64_Ehdr, e_shentsize), sectionHeaderSize, 2);
            put(offsetof(Elf64_Ehdr, e_shnum), sectionCount, 2);
            put(offsetof(Elf64_Ehdr, e_shstrndx), namesIndex, 2);
        } else {
            put(offsetof(Elf32_Ehdr, e_shoff), sectionTable, 4);
            put(offsetof(Elf32_Ehdr, e_ehsize), quint64(headerSize), 2);
            put(offsetof(Elf32_Ehdr, e_shentsize), sectionHeaderSize, 2);
            put(offsetof(Elf32_Ehdr, e_shnum), sectionCount, 2);
            put(offsetof(Elf32_Ehdr, e_shstrndx), namesIndex, 2);
        }
        file.replace(namesAt, names.size(), names);
        for (int i = 0; i < 11; ++i)
            put(recordAt + 4 * i, record[i], 4);
        for (int i = 0; i < 3; ++i) {
            // Steps by the true entry size, not by sectionHeaderSize, which a test may have
            // spoiled.
            const qint64 at = tableAt + i * entrySize;
            const Header& h = sections[i];
            put(at + (wide ? offsetof(Elf64_Shdr, sh_name) : offsetof(Elf32_Shdr, sh_name)), h.name,
                4);
            put(at + (wide ? offsetof(Elf64_Shdr, sh_type) : offsetof(Elf32_Shdr, sh_type)), h.type,
                4);
            put(at + (wide ? offsetof(Elf64_Shdr, sh_offset) : offsetof(Elf32_Shdr, sh_offset)),
                h.offset, address);
            put(at + (wide ? offsetof(Elf64_Shdr, sh_size) : offsetof(Elf32_Shdr, sh_size)), h.size,
                address);
        }
        return file;
    }
};

class VersionFiles : public ::testing::Test {
protected:
    // Gives each file a new number, so a test can write several without replacing an earlier one.
    // A failed write is reported with EXPECT, since the ASSERT macros can't be used in a function
    // that returns a value.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(QStringLiteral("file%1").arg(m_count++));
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }

    // False, the record untouched, and the text for an unknown version.
    void expectNoRecord(const QString& path)
    {
        FixedFileInfo record = untouchedRecord();
        EXPECT_FALSE(GetFixedFileInfo(path, record));
        EXPECT_EQ(record, untouchedRecord());
        EXPECT_EQ(GetVersionString(path), UnknownVersionText);
    }

    // The fixture is built anew for each test, so each one has an empty folder and counts from 0;
    // the folder is removed along with it.
    QTemporaryDir m_folder;
    int m_count = 0;
};

TEST_F(VersionFiles, ReadsEitherClassAndByteOrder)
{
    for (bool wide : {true, false}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << (wide ? "64" : "32") << " bit, "
                                            << (bigEndian ? "big" : "little") << " endian");
            const QString path = write(ElfImage::make(wide, bigEndian).bytes());
            FixedFileInfo record;
            ASSERT_TRUE(GetFixedFileInfo(path, record));
            // The expected numbers are the same for all four files, so the reader has to turn the
            // bytes into the host's order.
            EXPECT_EQ(record, (FixedFileInfo{0xFEEF04BD, 0x00010000, 0x00070008, 0x00090102,
                                             0x00070008, 0x00090102, 0x3F, 0, 0, 1, 0}));
            EXPECT_EQ(GetVersionString(path), "Version 7.8.9 Build 258");
        }
    }
}

TEST_F(VersionFiles, ReadsARecordFollowedByPadding)
{
    // A build that guards its globals lays padding out behind the record.
    for (quint64 size : {44, 48, 64, 108}) {
        SCOPED_TRACE(size);
        ElfImage image = ElfImage::make(true, false);
        // Only the claimed size grows; the file stays the same. Even 108 bytes from offset 92 end
        // at 200, within the 328 bytes of the file, so the size alone is no reason to refuse it.
        image.sections[2].size = size;
        FixedFileInfo record;
        ASSERT_TRUE(GetFixedFileInfo(write(image.bytes()), record));
        EXPECT_EQ(record.fileVersionLS, 0x00090102u);
    }
}

TEST_F(VersionFiles, FindsNoRecordInSpoiledFiles)
{
    struct Spoiled {
        const char* what;
        std::function<void(ElfImage&)> spoil;
    };
    // The cases start from the 64 bit image of 328 bytes with the table at 136. Moving the table
    // by 8 pushes just the end of its last header out of the file. Offsets near the top of the 64
    // bit range overflow when a size is added, so a plain sum would look small enough. A name
    // table of 20 bytes cuts the name that runs from 11 to 26, and a record of 40 lacks its last
    // field. The wrong signature is the right one with its bytes reversed.
    const Spoiled cases[] = {
        {"no ELF magic", [](ElfImage& e) { e.ident[1] = 'X'; }},
        {"an unknown class", [](ElfImage& e) { e.ident[EI_CLASS] = 3; }},
        {"an unknown byte order", [](ElfImage& e) { e.ident[EI_DATA] = 0; }},
        {"an unknown ELF version", [](ElfImage& e) { e.ident[EI_VERSION] = 0; }},
        {"no section table", [](ElfImage& e) { e.sectionTable = 0; }},
        {"the section table beyond the end", [](ElfImage& e) { e.sectionTable += 4096; }},
        {"the section table half beyond the end", [](ElfImage& e) { e.sectionTable += 8; }},
        {"a section table offset that wraps around",
         [](ElfImage& e) { e.sectionTable = ~quint64(0) - 16; }},
        {"no sections", [](ElfImage& e) { e.sectionCount = 0; }},
        {"more sections than the table holds", [](ElfImage& e) { e.sectionCount = 0xFFFF; }},
        {"section headers too small", [](ElfImage& e) { e.sectionHeaderSize = 16; }},
        {"the name table index out of range", [](ElfImage& e) { e.namesIndex = 3; }},
        {"an extended name table index", [](ElfImage& e) { e.namesIndex = SHN_XINDEX; }},
        {"a name table without bytes", [](ElfImage& e) { e.sections[1].type = SHT_NOBITS; }},
        {"a name table beyond the end", [](ElfImage& e) { e.sections[1].offset = 1 << 20; }},
        {"a name table offset that wraps around",
         [](ElfImage& e) { e.sections[1].offset = ~quint64(0) - 4; }},
        {"a name table too short for the name", [](ElfImage& e) { e.sections[1].size = 20; }},
        {"a name offset beyond the name table", [](ElfImage& e) { e.sections[2].name = 4000; }},
        {"a longer section name", [](ElfImage& e) { e.names[26] = 'X'; }},
        {"another section name", [](ElfImage& e) { e.names[12] = 'X'; }},
        {"a record without bytes", [](ElfImage& e) { e.sections[2].type = SHT_NOBITS; }},
        {"a record too short", [](ElfImage& e) { e.sections[2].size = 40; }},
        {"a record section that runs beyond the end",
         [](ElfImage& e) { e.sections[2].size = 1 << 20; }},
        {"a record beyond the end", [](ElfImage& e) { e.sections[2].offset = 1 << 20; }},
        {"a record offset that wraps around",
         [](ElfImage& e) { e.sections[2].offset = ~quint64(0) - 8; }},
        {"a wrong signature", [](ElfImage& e) { e.record[0] = 0xBD04EFFE; }},
    };
    for (const Spoiled& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image for each case, so that one fault alone must make the read fail.
        ElfImage image = ElfImage::make(true, false);
        c.spoil(image);
        expectNoRecord(write(image.bytes()));
    }
}

TEST_F(VersionFiles, FindsNoRecordInWhatIsNoProgramWithOne)
{
    expectNoRecord(m_folder.filePath(QStringLiteral("missing")));
    expectNoRecord(m_folder.path());
    expectNoRecord(write({}));
    expectNoRecord(write("#!/bin/sh\necho Version 9.9.9 Build 9\n"));
    // With every byte 0xFF there is plenty of data but no ELF magic.
    expectNoRecord(write(QByteArray(100000, '\xFF')));
    const QString fifo = m_folder.filePath(QStringLiteral("fifo"));
    // Opening a pipe for reading normally waits for a writer, and none comes here. A reader that
    // doesn't guard against this would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    expectNoRecord(fifo);
    // A program without a record.
    expectNoRecord(QStringLiteral(PROGRAM_WITHOUT_RECORD));
}

TEST_F(VersionFiles, FindsNoRecordInATruncatedProgram)
{
    const QByteArray probe = fileBytes(QStringLiteral(VERSION_PROBE));
    // Keeps the sizes below sensible: half the file is then more than 512 bytes, and the cuts
    // counted from the end stay positive.
    ASSERT_GT(probe.size(), 1024);
    const QString whole = write(probe);
    FixedFileInfo record;
    // The complete copy has to be readable first, or the failures below would prove nothing about
    // the cuts.
    ASSERT_TRUE(GetFixedFileInfo(whole, record));
    // 4 bytes hold just the magic and 16 the identification; 63 is one byte short of a 64 bit ELF
    // header, and 64 holds it with nothing behind it. At the other end, a single missing byte must
    // already be enough to refuse the file.
    for (qsizetype size : {qsizetype(4), qsizetype(16), qsizetype(63), qsizetype(64),
                           probe.size() / 2, probe.size() - 64, probe.size() - 1}) {
        SCOPED_TRACE(size);
        expectNoRecord(write(probe.left(size)));
    }
}

} // namespace
