// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tolvex {

/// What the user decides in the options dialog, for the whole copy. Each
/// value announces its changes, and whoever shows or uses a setting follows
/// that signal: the main window its placement, frame and list, the core the
/// busy text, the web share and the other networks. The options dialog edits it and calls no
/// other window. Setting a value it already has announces nothing.
///
/// Each starts as the settings file's default would have it; the options
/// dialog puts in what the file holds when it is created, and its "Ok" writes
/// some of them back (see StoredSettings). The own nickname is not among these
/// values: it is the session's, since a change of it is announced on the
/// network.
class Options : public QObject {
    Q_OBJECT
public:
    explicit Options(QObject* parent = nullptr);
    ~Options() override;

    /// The main window docked at the right edge of the work area.
    bool alignedRight() const { return m_alignedRight; }
    void setAlignedRight(bool aligned);

    /// The main window with a frame the user can resize, or a fixed one.
    bool resizableFrame() const { return m_resizableFrame; }
    void setResizableFrame(bool resizable);

    /// The main window kept above all normal windows.
    bool stayOnTop() const { return m_stayOnTop; }
    void setStayOnTop(bool onTop);

    /// The peer list in columns with the state pictures (true, the start), or
    /// as small icons without them.
    bool peerListStyle() const { return m_peerListStyle; }
    void setPeerListStyle(bool listStyle);

    /// The automatic reply to private messages while away.
    QString busyText() const { return m_busyText; }
    void setBusyText(const QString& text);

    /// The web share's port, as the user typed it.
    QString webPort() const { return m_webPort; }
    void setWebPort(const QString& port);

    /// The folder the web share serves, with a trailing separator.
    QString sharedFolder() const { return m_sharedFolder; }
    void setSharedFolder(const QString& folder);

    /// The other networks every datagram also goes to, as the user listed
    /// them (directed broadcast addresses, hosts, host names); the core
    /// judges and resolves them.
    QStringList otherNetworks() const { return m_otherNetworks; }
    void setOtherNetworks(const QStringList& entries);

Q_SIGNALS:
    void alignedRightChanged(bool aligned);
    void resizableFrameChanged(bool resizable);
    void stayOnTopChanged(bool onTop);
    void peerListStyleChanged(bool listStyle);
    void busyTextChanged(const QString& text);
    void webPortChanged(const QString& port);
    void sharedFolderChanged(const QString& folder);
    void otherNetworksChanged(const QStringList& entries);

private:
    bool m_alignedRight = false;
    bool m_resizableFrame = false;
    bool m_stayOnTop = false;
    bool m_peerListStyle = true;
    QString m_busyText;
    QString m_webPort;
    QString m_sharedFolder;
    QStringList m_otherNetworks;
};

} // namespace tolvex
