// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `tolvex-cli doctor`: the verdicts on what the probes found. Everything here is
// pure, from facts to lines, so that every verdict can be tested on made-up
// situations; DoctorProbes.h gathers the real facts.

#include "DoctorFacts.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvex::cli {

enum class Verdict {
    Ok,      ///< checked, and fine
    Problem, ///< checked, and this keeps peers apart (or the web share down)
    Unknown, ///< could not be checked; says why and how to check it
};

/// The verdict of one check.
struct Finding {
    /// A short name for scripts: "udp-port", "firewall"...
    QString name;
    Verdict verdict = Verdict::Unknown;
    /// What was found, in one line.
    QString detail;
    /// What to do about it; empty when nothing is to be done.
    QString hint;
    /// For the answers to the probe: who answered.
    QList<WhoEntry> peers;

    friend bool operator==(const Finding&, const Finding&) = default;
};

/// The checks' names, in the order they are reported.
namespace check {
inline const QString ComputerName = QStringLiteral("computer-name");
inline const QString Nickname = QStringLiteral("nickname");
inline const QString Interfaces = QStringLiteral("interfaces");
inline const QString BroadcastRoute = QStringLiteral("broadcast-route");
inline const QString UdpPort = QStringLiteral("udp-port");
inline const QString OwnBroadcast = QStringLiteral("own-broadcast");
inline const QString Answers = QStringLiteral("answers");
inline const QString Firewall = QStringLiteral("firewall");
inline const QString WebPort = QStringLiteral("web-port");
/// One finding per entry of the list of other networks.
inline const QString OtherNetwork = QStringLiteral("other-network");
} // namespace check

/// One finding per check, in the order above; other-network once per entry
/// of the settings file's list (none when it lists none).
QList<Finding> diagnose(const DoctorFacts& facts);

/// The report for people: one line per check, "VERDICT  name: detail", each
/// hint on an indented line below it, and a last line that sums up.
QByteArray formatReport(const QList<Finding>& findings);

/// The report for scripts: one JSON object on one line,
///     {"checks":[{"detail":...,"hint":...,"name":...,"verdict":"ok"},...],"problems":N}
/// the answers' entry with "peers":[{"nick":...,"state":"online"|"away"}].
QByteArray formatJsonReport(const QList<Finding>& findings);

/// 0 when no check found a problem ("unknown" is no problem found), else 1.
int exitStatusOf(const QList<Finding>& findings);

/// "ok", "problem" or "unknown".
QString verdictName(Verdict verdict);

} // namespace tolvex::cli
