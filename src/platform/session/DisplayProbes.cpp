// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayProbes.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

namespace tolvex {

namespace {

/// The folders Qt looks for platform plugins in, in its order.
QStringList platformPluginFolders()
{
    QStringList folders;
    // This folder is searched as it stands, while those collected below get "/platforms" appended.
    if (const QString path = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !path.isEmpty())
        folders.append(path);
    QStringList libraryFolders =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    libraryFolders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    // The link is resolved by the system, so the program's place is known before a
    // QCoreApplication exists. The result is the program file itself, and its folder is what is
    // wanted.
    libraryFolders.append(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    for (const QString& folder : libraryFolders)
        folders.append(folder + QStringLiteral("/platforms"));
    return folders;
}

/// Whether the plugin file names `key` among its keys; only its metadata is
/// read, the library is not loaded.
bool pluginHasKey(const QString& file, const QString& key)
{
    const QJsonObject metaData = QPluginLoader(file).metaData();
    const QJsonArray keys =
        metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    // A file that is no Qt plugin has empty metadata, which ends here as an empty list and a plain
    // no.
    for (const QJsonValue& value : keys) {
        if (value.toString().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool platformPluginInstalled(const QByteArray& platform)
{
    // The options are cut off, since plugins list bare names: "wayland:options" is looked up as
    // "wayland".
    const QString key = QString::fromLatin1(platform.split(':').constFirst().trimmed());
    for (const QString& folder : platformPluginFolders()) {
        const QDir dir(folder);
        // A folder that does not exist gives an empty list, so the search simply goes on to the
        // next.
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString& file : files) {
            // isLibrary() judges by the file name alone and comes first, so that other files are
            // not opened for metadata.
            if (QLibrary::isLibrary(file) && pluginHasKey(dir.filePath(file), key))
                return true;
        }
    }
    return false;
}

std::optional<QString> problemReaching(const DisplayCandidate& candidate)
{
    if (candidate.system == WindowSystem::Other)
        return std::nullopt;
    // The plugin is checked before the display, because a display that accepts connections is of
    // no use to Qt without it.
    if (!platformPluginInstalled(candidate.platform)) {
        const QByteArray plugin = candidate.platform.split(':').constFirst().trimmed();
        QString problem = QStringLiteral("Qt's platform plugin \"%1\" is not installed")
                              .arg(QString::fromLatin1(plugin));
        if (candidate.system == WindowSystem::Wayland)
            problem += QStringLiteral(" (Debian package qt6-wayland)");
        return problem;
    }
    if (candidate.system == WindowSystem::X11)
        return x11DisplayProblem(candidate.display);
    // A socket handed over can be used once only: it is left to Qt.
    if (candidate.handedOver)
        return std::nullopt;
    // An empty name is replaced for the wording of the reason only; waylandDisplayProblem() lets
    // libwayland find the socket itself.
    return waylandDisplayProblem(candidate.display.isEmpty() ? QByteArrayLiteral("wayland-0")
                                                             : candidate.display);
}

} // namespace tolvex
