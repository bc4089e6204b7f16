// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QStringList>

namespace tolvex {

/// A row of same-sized pictures picked by index, as menus and lists use them.
class ImageList {
public:
    ImageList(QSize size, const QStringList& files);

    QSize size() const { return m_size; }
    int count() const { return static_cast<int>(m_icons.size()); }
    /// The picture at index; an empty icon for an index out of range.
    QIcon icon(int index) const;

private:
    QSize m_size;
    QList<QIcon> m_icons;
};

} // namespace tolvex
