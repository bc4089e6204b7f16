// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How much of what the network sends a copy keeps: every bound on a store
// that outside input fills, in one place. Each store is bounded in count and
// in bytes; where one item's length is bounded, the store's bytes follow from
// its count. Bytes count text as it is held, two per UTF-16 code unit, so a
// line of 64 KB of Latin text takes 128 KB.
//
// The libraries below the core (the web server, the desktop's notifications)
// hold no numbers of their own: whoever makes them passes these.

#include <QtGlobal>

#include <cstddef>

namespace tolvex::limits {

// --- transcripts: every conversation window and the public board -------------

/// The lines a transcript keeps: the newest, like a terminal's scrollback.
inline constexpr int TranscriptLines = 10000;
/// The text a transcript keeps, whichever of the two bounds comes first. An
/// older line goes whole; a single line larger than this is cut to fit.
inline constexpr qsizetype TranscriptBytes = 2 * 1024 * 1024;

/// The lines of every conversation that nobody has shown yet, all together.
/// Each keeps a transcript's worth at most; past this, the largest of them
/// gives up its oldest lines. Thousands of forged senders cost this, not a
/// transcript each.
inline constexpr qsizetype UnseenLinesBytes = 4 * 1024 * 1024;

// --- nicknames: the peer directory, the query list, the board's user list,
// --- conversations, notifications, pending web requests ----------------------

/// The characters of a nickname that a store keeps. A longer one is kept as
/// its start and an ellipsis ("…"): shown, sorted and measured so, and
/// compared with other nicknames cut the same way. Nobody can be written to
/// under a cut nickname: the program says so instead of sending.
inline constexpr qsizetype NicknameLength = 128;

/// Items of the peer directory, and so of the board's user list. Past this,
/// new nicknames are not listed until the list is cleaned up.
inline constexpr int Peers = 10000;

/// Conversations the network starts (one per new sender), and so entries of
/// the query list. Past this, private lines from new senders are dropped;
/// the user can still start conversations.
inline constexpr int Conversations = 10000;

/// Requests for a web share's address that wait for their reply; a new one
/// pushes out the oldest.
inline constexpr int PendingWebRequests = 64;

// --- the desktop ----------------------------------------------------------

/// Desktop notifications waiting for the notification service to answer.
inline constexpr int NotificationsWaiting = 8;
/// Senders whose notification is kept for replacing it.
inline constexpr int NotificationSenders = 64;
/// The longest body of a notification, its ellipsis included.
inline constexpr qsizetype NotificationBodyLength = 80;

/// Busy and error boxes open at once, each from a peer's datagram.
inline constexpr int PeerBoxes = 10;
/// The characters of a peer's text that such a box shows.
inline constexpr qsizetype PeerBoxTextLength = 1000;
/// Pictures of peer list items kept for repainting them (bytes of pixels).
inline constexpr qsizetype PeerItemPictureBytes = 4 * 1024 * 1024;

// --- the history -----------------------------------------------------------

/// The characters of one line that the history keeps; a longer line is kept
/// cut, with a note of how much went (see cutText). A datagram carries less.
inline constexpr qsizetype HistoryLineLength = 64 * 1024;
/// Lines handed to the history that wait for its thread to write them (or
/// are being written), in count and in bytes; past either, new lines are not
/// kept, and one notice says how many once the history has caught up.
inline constexpr int HistoryLinesWaiting = 50000;
inline constexpr qint64 HistoryBytesWaiting = 16 * 1024 * 1024;

// --- tolvex-cli ------------------------------------------------------------

/// The printed lines of received datagrams that wait to be written at once;
/// past this they are written straight away.
inline constexpr qsizetype PrintedBytesWaiting = 256 * 1024;

// --- the web share --------------------------------------------------------

/// Lines the web share's log keeps (short lines of a fixed form).
inline constexpr int WebLogLines = 5000;
/// Client connections served at once (within the usual limit of 1024 open
/// files, with room for the files being sent), and from one address.
inline constexpr unsigned WebConnections = 500;
inline constexpr unsigned WebConnectionsPerClient = 100;
/// Room for one request line and its headers; a longer request is refused.
/// With WebConnections, this bounds what the server holds for requests.
inline constexpr std::size_t WebRequestBytes = 32 * 1024;
/// Events of the web server waiting for the program to log them (a few bytes
/// each). Past this, events are counted, not kept, and the log says so.
inline constexpr std::size_t WebEventsWaiting = 65536;

} // namespace tolvex::limits
