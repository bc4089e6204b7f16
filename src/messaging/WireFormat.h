// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wire format, as pure functions: bytes to text and back, the clear texts of
// every kind of message, and the classification and cutting of a received text.
// Nothing here touches a socket.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

namespace tolvex::wire {

/// The destination port of every datagram and the port every copy listens on.
inline constexpr std::uint16_t Port = 16667;

/// The largest payload one IPv4 UDP datagram can carry.
inline constexpr qsizetype MaxDatagramSize = 65507;

enum class Kind {
    Probe,          ///< "probe://"     -> OnProbe(Source)
    Join,           ///< "join://"      -> OnJoin(status, Source)
    Quit,           ///< "quit://"      -> OnQuit(Source)
    Nick,           ///< "nick://"      -> OnNick(OldNick, NewNick)
    Public,         ///< "public://"    -> OnPublic(Source, PrivMessage)
    PrivateMessage, ///< "privmsg://"   -> OnMessage(Source, Destination, content)
    Away,           ///< "away://"      -> OnAway(Source, destination, Reason)
    Error,          ///< "error://"     -> OnError(Source, Destination, content)
    AskWeb,         ///< "http://"      -> OnAskWeb(Source, Destination)
    GetWeb,         ///< "https://"     -> OnGetWeb(source, Destination, address)
    SetAway,        ///< "saway://"     -> OnSetAway(Source)
    Kill,           ///< "kill://"      -> OnKill(Destination)
    FtpAddress,     ///< "ftp://"       -> OnFtpGetAddress(Username, Passw, IPaddr, Port)
    SearchResult,   ///< "searchres://" -> OnSearchResult(source, destination, ipaddr, filename,
                    ///< filesize)
};

/// Every kind, in the order of the enumeration.
std::span<const Kind> allKinds();

/// The kind's prefix as it is written on the wire, e.g. "privmsg://".
QString prefix(Kind kind);

/// The prefix without "://", e.g. "privmsg"; a stable name for scripts.
QString name(Kind kind);

/// The names of the kind's event arguments, in the order the event receives them.
QStringList argumentNames(Kind kind);

/// A received message: its kind and its event arguments in event order.
struct Message {
    Kind kind;
    QStringList arguments;

    friend bool operator==(const Message&, const Message&) = default;
};

/// Classifies a clear text by the prefix up to its first "//" (compared ignoring
/// the case of the letters A to Z) and cuts the body into the event's arguments.
/// Returns nothing for a text of no known kind.
///
/// "searchres://" is laid out as
///     source "+" destination ":" ipaddr "@" filename ":" filesize
/// and cut at the first "+", the first ":", the first "@" and the last ":". The
/// last ":" only separates the file size when it stands after the "@": without
/// one the file name takes the rest and the size is empty. Without an "@" the
/// address is empty and the file name starts after the first ":". So a file name
/// may hold "@" and ":", and only a missing separator shortens a field.
std::optional<Message> parse(const QString& clearText);

/// The datagram that carries a clear text: its bytes (see encodeText), scrambled.
QByteArray toDatagram(const QString& clearText);

/// The clear text a datagram carries.
QString fromDatagram(const QByteArray& datagram);

// The clear texts of the send operations. Arguments go in as they are: fields
// are never quoted or escaped, so only the last field may hold ":" or "+".
QString probeText();
QString joinText(const QString& nick, std::uint8_t status);
QString quitText(const QString& nick);
QString nickText(const QString& oldNick, const QString& newNick);
QString publicText(const QString& nick, const QString& text);
QString privateMessageText(const QString& nick, const QString& addressee, const QString& text);
QString awayText(const QString& nick, const QString& addressee, const QString& reason);
QString errorText(const QString& nick, const QString& addressee, const QString& text);
QString askWebText(const QString& nick, const QString& addressee);
QString webAddressText(const QString& nick, const QString& addressee, const QString& address);

} // namespace tolvex::wire
