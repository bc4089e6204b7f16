// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PeerState.h"

#include <QElapsedTimer>
#include <QListView>

#include <array>
#include <functional>
#include <optional>

class QColor;
class QFont;
class QTimer;

namespace tolvex {

class ImageList;
class PeerDirectory;

/// The peer list on the main window: every item of the peer directory as its
/// caption beside its state picture, in columns (the list style) or in rows
/// (small icons), drawn in the colours the main window decides.
///
/// Every column is as wide as the widest item, so that the items are laid
/// out by arithmetic however many there are.
class PeerListView : public QListView {
    Q_OBJECT
public:
    PeerListView(PeerDirectory& peers, QWidget* parent);
    ~PeerListView() override;

    /// How an item is drawn: starting from black and the list's font, the
    /// decider changes colour and font for the item at the row. The font may
    /// follow the item's caption, not its state: a change of state is not
    /// measured again.
    using ItemLook = std::function<void(int row, QColor& color, QFont& font)>;
    void setItemLook(ItemLook look);

    /// The state pictures beside the captions, or none.
    void setStateImages(const ImageList* images);
    const ImageList* stateImages() const { return m_images; }

    /// Captions in columns filled from top to bottom (true, the start), or
    /// small icons in rows filled from left to right (false).
    void setListStyle(bool listStyle);

    /// The row of the selected item, and of the item with the keyboard focus.
    std::optional<int> selectedRow() const;
    std::optional<int> focusedRow() const;

    /// Repaints every item, for a change that no item reports (the own
    /// nickname, which is drawn apart).
    void repaintItems();

    /// While changes come less than a frame apart (a flood of datagrams), the
    /// items are placed anew at most every 100 ms, and before anything asks
    /// where they stand (a repaint, a click, the keyboard); one frame after
    /// the last change, at once; otherwise at once.
    void doItemsLayout() override;
    // Where the items stand is asked after any layout that waits.
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    /// A double click anywhere on the list, its blank space included.
    void doubleClicked();

protected:
    void updateGeometries() override;
    /// Paints each part of a region apart: a repaint of a few items far apart
    /// (what a burst of changes leaves) costs those items, not every item
    /// between them.
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
    bool viewportEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Delegate;

    void growGrid(int firstRow, int lastRow);
    void setGrid();
    void measureAgain();
    void noteChange();
    /// Changes come less than a frame apart, and the last came within a frame.
    bool inFlood() const;
    void layOutNow() const;
    void layOutWaitingItems() const;
    void resumeRepaints();
    /// Repaints the region now, or at the end of the frame while repaints
    /// are held.
    void repaintSoon(const QRegion& region);
    /// Where the rows' items are on the screen.
    QRegion regionOfRows(int firstRow, int lastRow) const;
    /// What a repaint of the list covers: the items and the scroll bars.
    std::array<QWidget*, 3> repaintedParts() const;

    PeerDirectory& m_peers;
    Delegate* m_delegate = nullptr;
    const ImageList* m_images = nullptr;
    /// The widest item as the delegate draws it, picture included.
    int m_widestItem = 0;
    /// Changes of the list in the frame that began at m_frameStart.
    QElapsedTimer m_frameStart;
    int m_changesInFrame = 0;
    /// Ends a pause of repaints, and lays out the items left waiting, during a
    /// burst of changes.
    QTimer* m_nextFrame = nullptr;
    /// Items wait to be placed anew (in a burst), since the last placing.
    mutable bool m_layoutWaiting = false;
    mutable QElapsedTimer m_lastLayout;
    mutable QElapsedTimer m_lastChange;
    /// Where the items stand is being asked: they are placed at once.
    mutable bool m_placesAsked = false;
    bool m_flooding = false;
    /// In a burst, after a repaint: what changes until the end of the frame
    /// is repainted then, and only that.
    bool m_holdingRepaints = false;
    QRegion m_heldRegion;
};

} // namespace tolvex
