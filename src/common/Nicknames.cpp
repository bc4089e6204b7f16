// SPDX-License-Identifier: GPL-3.0-or-later
#include "Nicknames.h"

#include "TextCodec.h"

#include <QList>
#include <QStringView>

namespace tolvex {

bool nicknamesEqualIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

bool nicknamesMatchAsAddressee(const QString& a, const QString& b)
{
    return QString::compare(asciiLower(a), asciiLower(b), Qt::CaseInsensitive) == 0;
}

QString asciiCaseKey(const QString& nick)
{
    return asciiLower(nick);
}

QString addresseeKey(const QString& nick)
{
    // Qt compares ignoring case by folding each code point on its own (simple
    // case folding); folding the same way gives a key that agrees with it.
    const QString lowered = asciiLower(nick);
    QString key;
    key.reserve(lowered.size());
    for (const uint codePoint : QStringView(lowered).toUcs4()) {
        const char32_t folded = QChar::toCaseFolded(char32_t(codePoint));
        if (QChar::requiresSurrogates(folded)) {
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
        } else {
            key += QChar(static_cast<char16_t>(folded));
        }
    }
    return key;
}

QString nicknameFromTyped(QString typed)
{
    typed.replace(u' ', u'_');
    return typed;
}

} // namespace tolvex
