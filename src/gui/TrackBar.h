// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSlider>

namespace tolvex {

/// A slider whose thumb can be left out. Without it the slider still takes
/// clicks and keys; it only shows no position.
class TrackBar : public QSlider {
    Q_OBJECT
    Q_PROPERTY(bool sliderVisible READ sliderVisible WRITE setSliderVisible)
public:
    explicit TrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool sliderVisible() const { return m_sliderVisible; }
    void setSliderVisible(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_sliderVisible = true;
};

} // namespace tolvex
