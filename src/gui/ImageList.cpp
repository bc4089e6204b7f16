// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageList.h"

namespace tolvex {

// Loads one icon for each file in the order given, so an index is a file's place in that list.
ImageList::ImageList(QSize size, const QStringList& files) : m_size(size)
{
    for (const QString& file : files)
        m_icons << QIcon(file);
}

QIcon ImageList::icon(int index) const
{
    if (index < 0 || index >= m_icons.size())
        return {};
    return m_icons.at(index);
}

} // namespace tolvex
