// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionInfo.h"

#include "RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <array>
#include <cstddef>
#include <elf.h>
#include <optional>

namespace tolvex {

namespace {

// The program's version texts live here and nowhere else.
constexpr char VersionFormat[] = "Version %d.%d.%d Build %d";
// Holds BuildWord as well, so the caption made from it is "Tolvex, Build unknown".
constexpr char UnknownVersion[] = "Version unknown Build unknown";
constexpr char CaptionPrefix[] = "Tolvex, ";
// mainWindowCaption searches for this word, so it must stay spelled as in VersionFormat and
// UnknownVersion.
constexpr char BuildWord[] = "Build";

// The length that record() reads. It decodes eleven 4-byte words from those bytes, so it needs at
// least 44.
constexpr qint64 RecordSize = sizeof(FixedFileInfo);

// Where the fields the reader needs lie in either ELF class.
struct ElfLayout {
    qint64 headerSize;
    std::size_t sectionOffsetField, sectionSizeField, sectionCountField, namesIndexField;
    qint64 sectionHeaderSize;
    std::size_t nameField, typeField, offsetField, sizeField;
    // Width in bytes of the section table's offset in the file header and of a section's offset
    // and size: 4 or 8. The other fields that are read have the same width in both classes.
    int addressWidth;
};

// The values are positional and must follow the order of ElfLayout's members; most are plain
// integers, so a swap would compile unnoticed.
constexpr ElfLayout Elf32Layout{
    sizeof(Elf32_Ehdr),
    offsetof(Elf32_Ehdr, e_shoff),
    offsetof(Elf32_Ehdr, e_shentsize),
    offsetof(Elf32_Ehdr, e_shnum),
    offsetof(Elf32_Ehdr, e_shstrndx),
    sizeof(Elf32_Shdr),
    offsetof(Elf32_Shdr, sh_name),
    offsetof(Elf32_Shdr, sh_type),
    offsetof(Elf32_Shdr, sh_offset),
    offsetof(Elf32_Shdr, sh_size),
    4,
};

constexpr ElfLayout Elf64Layout{
    sizeof(Elf64_Ehdr),
    offsetof(Elf64_Ehdr, e_shoff),
    offsetof(Elf64_Ehdr, e_shentsize),
    offsetof(Elf64_Ehdr, e_shnum),
    offsetof(Elf64_Ehdr, e_shstrndx),
    sizeof(Elf64_Shdr),
    offsetof(Elf64_Shdr, sh_name),
    offsetof(Elf64_Shdr, sh_type),
    offsetof(Elf64_Shdr, sh_offset),
    offsetof(Elf64_Shdr, sh_size),
    8,
};

// A section header's fields in the host's byte order, with offset and size widened to 64 bits for
// both classes.
struct Section {
    quint32 name;
    quint32 type;
    quint64 offset;
    quint64 size;
};

// Reads an ELF file that may be cut short or made up: every offset and size
// taken from the file is checked against the file's real size before use.
class ElfFile {
public:
    // The size is taken once and every bounds check uses it. The file is held by reference and
    // must outlive this object.
    explicit ElfFile(QFile& file) : m_file(file), m_fileSize(static_cast<quint64>(file.size())) {}

    // Walks from the file header to the table of section names, then through the sections until
    // one bears the wanted name. readHeader has to come first: it sets the layout, the byte order
    // and the table's position, which the other steps use.
    std::optional<FixedFileInfo> versionRecord()
    {
        if (!readHeader())
            return std::nullopt;
        const std::optional<Section> names = section(m_namesIndex);
        // A section of this type occupies no bytes in the file, so there would be no names to
        // read.
        if (!names || names->type == SHT_NOBITS)
            return std::nullopt;
        for (quint32 index = 0; index < m_sectionCount; ++index) {
            const std::optional<Section> candidate = section(index);
            if (!candidate)
                return std::nullopt;
            // The first section with the name decides. If its record is refused, the search does
            // not go on to a later one.
            if (hasName(*names, candidate->name))
                return record(*candidate);
        }
        return std::nullopt;
    }

private:
    bool readHeader()
    {
        // These first bytes are laid out alike in both classes, so they can be read before the
        // class is known.
        const std::optional<QByteArray> ident = read(0, EI_NIDENT);
        if (!ident || !ident->startsWith(QByteArrayView(ELFMAG, SELFMAG)) ||
            (*ident)[EI_VERSION] != EV_CURRENT)
            return false;
        switch ((*ident)[EI_CLASS]) {
        case ELFCLASS32:
            m_layout = &Elf32Layout;
            break;
        case ELFCLASS64:
            m_layout = &Elf64Layout;
            break;
        default:
            return false;
        }
        // Settled before the first call of number(), which picks its conversion by this flag.
        switch ((*ident)[EI_DATA]) {
        case ELFDATA2LSB:
            m_bigEndian = false;
            break;
        case ELFDATA2MSB:
            m_bigEndian = true;
            break;
        default:
            return false;
        }
        const std::optional<QByteArray> header = read(0, m_layout->headerSize);
        if (!header)
            return false;
        m_sectionTable = number(*header, m_layout->sectionOffsetField, m_layout->addressWidth);
        m_sectionHeaderSize = number(*header, m_layout->sectionSizeField, 2);
        m_sectionCount = static_cast<quint32>(number(*header, m_layout->sectionCountField, 2));
        m_namesIndex = static_cast<quint32>(number(*header, m_layout->namesIndexField, 2));
        // More sections than the header can count (e_shnum 0, e_shstrndx
        // SHN_XINDEX) is for object files with huge tables, not for programs.
        if (m_sectionTable == 0 || m_sectionCount == 0 ||
            m_sectionHeaderSize < static_cast<quint64>(m_layout->sectionHeaderSize) ||
            m_namesIndex >= m_sectionCount || m_namesIndex >= SHN_LORESERVE)
            return false;
        // The whole table must be in the file: the section headers come last,
        // so this is what a cut program file lacks. (The product is below 2^32.)
        const quint64 tableSize = m_sectionCount * m_sectionHeaderSize;
        // Comparing first keeps the unsigned subtraction from wrapping: with a table at 1000 in a
        // file of 900 bytes, the difference would be a huge number and pass.
        return m_sectionTable <= m_fileSize && m_fileSize - m_sectionTable >= tableSize;
    }

    std::optional<Section> section(quint32 index)
    {
        // Within the file, as readHeader made sure.
        const quint64 offset = m_sectionTable + quint64(index) * m_sectionHeaderSize;
        // Entries lie m_sectionHeaderSize apart, which may exceed the known structure; only the
        // part that the layout describes is read.
        const std::optional<QByteArray> bytes = read(offset, m_layout->sectionHeaderSize);
        if (!bytes)
            return std::nullopt;
        const int width = m_layout->addressWidth;
        return Section{
            static_cast<quint32>(number(*bytes, m_layout->nameField, 4)),
            static_cast<quint32>(number(*bytes, m_layout->typeField, 4)),
            number(*bytes, m_layout->offsetField, width),
            number(*bytes, m_layout->sizeField, width),
        };
    }

    // Compares the closing NUL too, so a longer name that merely begins with the wanted one does
    // not match.
    bool hasName(const Section& names, quint32 nameOffset)
    {
        // The name with its closing NUL must lie within the name table.
        constexpr qint64 length = sizeof(VersionRecordSection);
        if (names.offset > m_fileSize || nameOffset > names.size ||
            names.size - nameOffset < quint64(length))
            return false;
        // names.size comes from the file and may reach past its end; read() checks the range
        // against the real size.
        const std::optional<QByteArray> name = read(names.offset + nameOffset, length);
        return name && *name == QByteArrayView(VersionRecordSection, length);
    }

    std::optional<FixedFileInfo> record(const Section& section)
    {
        // The record stands at the start of its section. The section may be
        // longer: a compiler that guards globals (the address sanitizer) pads
        // the record behind it. All of the section must be in the file.
        if (section.type == SHT_NOBITS || section.size < quint64(RecordSize) ||
            section.offset > m_fileSize || m_fileSize - section.offset < section.size)
            return std::nullopt;
        const std::optional<QByteArray> bytes = read(section.offset, RecordSize);
        if (!bytes)
            return std::nullopt;
        std::array<std::uint32_t, 11> words{};
        // Going through number() word by word lets a program of the other byte order be read as
        // well.
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint32_t>(number(*bytes, i * 4, 4));
        // A section with the right name but another first word is not taken for a record.
        if (words[0] != FixedFileInfoSignature)
            return std::nullopt;
        return FixedFileInfo{words[0], words[1], words[2], words[3], words[4], words[5],
                             words[6], words[7], words[8], words[9], words[10]};
    }

    // Returns exactly the requested bytes or nothing. number() does no bounds check of its own and
    // relies on this.
    std::optional<QByteArray> read(quint64 offset, qint64 length)
    {
        if (offset > m_fileSize || m_fileSize - offset < quint64(length))
            return std::nullopt;
        if (!m_file.seek(static_cast<qint64>(offset)))
            return std::nullopt;
        QByteArray bytes = m_file.read(length);
        if (bytes.size() != length)
            return std::nullopt;
        return bytes;
    }

    // Decodes a field in the file's byte order; any width other than 2 or 4 is read as 8 bytes.
    // The caller makes sure that offset plus width lies within the bytes.
    quint64 number(const QByteArray& bytes, std::size_t offset, int width) const
    {
        const uchar* data = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
        switch (width) {
        case 2:
            return m_bigEndian ? qFromBigEndian<quint16>(data) : qFromLittleEndian<quint16>(data);
        case 4:
            return m_bigEndian ? qFromBigEndian<quint32>(data) : qFromLittleEndian<quint32>(data);
        default:
            return m_bigEndian ? qFromBigEndian<quint64>(data) : qFromLittleEndian<quint64>(data);
        }
    }

    QFile& m_file;
    quint64 m_fileSize;
    // Null until readHeader has recognised the class; section() dereferences it unchecked.
    const ElfLayout* m_layout = nullptr;
    bool m_bigEndian = false;
    quint64 m_sectionTable = 0;
    quint64 m_sectionHeaderSize = 0;
    quint32 m_sectionCount = 0;
    quint32 m_namesIndex = 0;
};

// The record packs two numbers into a word: 0x00020005 gives 2 here and 5 from lowHalf.
int highHalf(std::uint32_t word)
{
    return static_cast<int>(word >> 16);
}

int lowHalf(std::uint32_t word)
{
    return static_cast<int>(word & 0xFFFFu);
}

} // namespace

// The caller's record is assigned only on success and stays untouched when false is returned.
bool GetFixedFileInfo(const QString& fileName, FixedFileInfo& record)
{
    QFile file;
    if (settings_detail::openRegularFile(file, fileName) != settings_detail::OpenResult::Opened)
        return false;
    const std::optional<FixedFileInfo> found = ElfFile(file).versionRecord();
    if (!found)
        return false;
    record = *found;
    return true;
}

QString GetVersionString(const QString& programFile)
{
    FixedFileInfo record;
    if (!GetFixedFileInfo(programFile, record))
        return QString::fromLatin1(UnknownVersion);
    // With fileVersionMS 0x00010002 and fileVersionLS 0x00030004 this gives "Version 1.2.3 Build
    // 4".
    return QString::asprintf(VersionFormat, highHalf(record.fileVersionMS),
                             lowHalf(record.fileVersionMS), highHalf(record.fileVersionLS),
                             lowHalf(record.fileVersionLS));
}

QString GetVersionString()
{
    // On Linux this link leads to the running program's own file, whatever name or folder it was
    // started from.
    return GetVersionString(QStringLiteral("/proc/self/exe"));
}

QString versionNumber(const QString& programFile)
{
    FixedFileInfo record;
    if (!GetFixedFileInfo(programFile, record))
        return QStringLiteral("unknown");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(highHalf(record.fileVersionMS))
        .arg(lowHalf(record.fileVersionMS))
        .arg(highHalf(record.fileVersionLS))
        .arg(lowHalf(record.fileVersionLS));
}

QString mainWindowCaption(const QString& versionString)
{
    // Keeps the text from the build word on: "Version 1.2.3 Build 4" becomes "Tolvex, Build 4". A
    // text without that word is appended whole.
    const qsizetype build = versionString.indexOf(QLatin1StringView(BuildWord));
    return QString::fromLatin1(CaptionPrefix) +
           (build >= 0 ? versionString.mid(build) : versionString);
}

} // namespace tolvex
