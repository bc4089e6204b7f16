// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrackBar.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace tolvex {

// Paints a slider with or without its thumb; only painting differs, so value, range and input
// handling stay QSlider's.
TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void TrackBar::setSliderVisible(bool visible)
{
    if (m_sliderVisible == visible)
        return;
    m_sliderVisible = visible;
    update();
}

void TrackBar::paintEvent(QPaintEvent* event)
{
    if (m_sliderVisible) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Assigning the groove alone drops the handle from what the style draws, so tick marks have to
    // be added back when the slider has them.
    option.subControls = QStyle::SC_SliderGroove;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

} // namespace tolvex
