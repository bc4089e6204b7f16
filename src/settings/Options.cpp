// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "SettingsKeys.h"

namespace tolvex {

namespace {

/// Sets the member and announces the change, unless it holds the value already.
template <typename Value, typename Signal>
void change(Options* options, Value& member, const Value& value, Signal signal)
{
    // Two objects that set each other's value from their change signals stop here, once both
    // agree.
    if (member == value)
        return;
    // Stored before the signal goes out, so a directly connected slot that calls the getter sees
    // the new value.
    member = value;
    Q_EMIT(options->*signal)(value);
}

} // namespace

// The two texts start from the settings table; the other members keep the initial values given in
// the class.
Options::Options(QObject* parent)
    : QObject(parent), m_busyText(QString::fromLatin1(settings::BusyMsg.defaultValue)),
      m_webPort(QString::fromLatin1(settings::Port.defaultValue))
{
}

Options::~Options() = default;

void Options::setAlignedRight(bool aligned)
{
    change(this, m_alignedRight, aligned, &Options::alignedRightChanged);
}

void Options::setResizableFrame(bool resizable)
{
    change(this, m_resizableFrame, resizable, &Options::resizableFrameChanged);
}

void Options::setStayOnTop(bool onTop)
{
    change(this, m_stayOnTop, onTop, &Options::stayOnTopChanged);
}

void Options::setPeerListStyle(bool listStyle)
{
    change(this, m_peerListStyle, listStyle, &Options::peerListStyleChanged);
}

void Options::setBusyText(const QString& text)
{
    change(this, m_busyText, text, &Options::busyTextChanged);
}

void Options::setWebPort(const QString& port)
{
    change(this, m_webPort, port, &Options::webPortChanged);
}

// The folder is stored as given. The trailing separator has to come from the caller.
void Options::setSharedFolder(const QString& folder)
{
    change(this, m_sharedFolder, folder, &Options::sharedFolderChanged);
}

// Lists compare entry by entry, so the same networks in another order count as a change and are
// announced.
void Options::setOtherNetworks(const QStringList& entries)
{
    change(this, m_otherNetworks, entries, &Options::otherNetworksChanged);
}

} // namespace tolvex
