// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's version text, read back from the version record that the
// program file carries (see tolvex_add_version_record in CMakeLists.txt).

#include <QString>

#include <cstdint>

namespace tolvex {

/// The fixed version record: eleven 32-bit words, laid out like the fixed file
/// information of a Windows version resource. The version numbers are four
/// 16-bit parts: major and minor are the high and low halves of fileVersionMS,
/// release and build those of fileVersionLS.
struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structureVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;

    friend bool operator==(const FixedFileInfo&, const FixedFileInfo&) = default;
};
static_assert(sizeof(FixedFileInfo) == 44);

/// The first word of every version record.
inline constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;

/// The ELF section of a program file that holds its version record.
inline constexpr char VersionRecordSection[] = ".tolvex_version";

/// Fills `record` from the version record in the ELF section ".tolvex_version"
/// of the file (32 or 64 bit, either byte order). Returns false, leaving the
/// record untouched, when the file is missing, is no regular file, is no ELF
/// file, is cut short or has no such section, or when the section does not
/// start with a 44-byte record with the right signature. The section may be
/// longer than the record (a build may pad it); what follows is not read.
bool GetFixedFileInfo(const QString& fileName, FixedFileInfo& record);

/// "Version 2.1.6 Build 358": major, minor, release and build of the record in
/// the given program file. When the file has no readable record the text is
/// "Version unknown Build unknown", so that the caption still names its part.
QString GetVersionString(const QString& programFile);

/// The version text of the running program. It is read from the image this
/// process runs (/proc/self/exe), which is still there when the file on disk has
/// been replaced by an update since.
QString GetVersionString();

/// "2.1.6.358": the four parts of the version record in the given program file,
/// as `--version` shows them; "unknown" when the file has no readable record.
QString versionNumber(const QString& programFile = QStringLiteral("/proc/self/exe"));

/// The main window's caption: "Tolvex, " followed by the version text from its
/// first "Build" ("Tolvex, Build 358"), or by the whole text when it has none.
QString mainWindowCaption(const QString& versionString);

} // namespace tolvex
