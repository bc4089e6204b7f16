// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCodec.h"

#include <QStringDecoder>

#include <array>

namespace tolvex {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves
// undefined keep their Latin-1 meaning, as Windows itself decodes them.
constexpr std::array<char16_t, 32> Cp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Converts between bytes and text, and lowers ASCII letters. decodeText tries strict UTF-8 first
// and hands the whole input to decodeWindows1252 when any part of it is invalid.
QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

} // namespace

QByteArray encodeText(const QString& text)
{
    return text.toUtf8();
}

QString decodeText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes: 63
    // 61 66 E9 fails here and becomes "café" below.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError() must be asked after
    // this.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

QString asciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered) {
        // "É" stays as it is.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

} // namespace tolvex
