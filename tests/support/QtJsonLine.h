// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a received datagram's JSON line is when Qt's own JSON writer makes it
// of the same object: what tolvex-cli's direct writer must give byte for byte.
// Header only, for the unit tests and the fuzz targets alike.

#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvex::test {

inline QByteArray jsonLineByQt(const QByteArray& datagram)
{
    const QByteArray clearBytes = Scramble(datagram);
    const QString clearText = decodeText(clearBytes);
    const auto message = wire::parse(clearText);
    QJsonObject fields;
    if (message) {
        const QStringList names = wire::argumentNames(message->kind);
        for (qsizetype i = 0; i < names.size(); ++i)
            fields.insert(names[i], message->arguments.value(i));
    }
    const QJsonObject line{
        {QStringLiteral("kind"), message ? wire::name(message->kind) : QStringLiteral("unknown")},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("text"), clearText},
        {QStringLiteral("hex"), QString::fromLatin1(clearBytes.toHex())},
    };
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

} // namespace tolvex::test
