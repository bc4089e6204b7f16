// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogs.h"

#include "ModalWindows.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include <algorithm>

namespace tolvex {

namespace {

// Room a title bar takes beside its caption: the window's buttons and icon.
constexpr int TitleBarExtra = 120;

QWidget* ownerWindow(QObject* owner)
{
    auto* widget = qobject_cast<QWidget*>(owner);
    return widget ? widget->window() : nullptr;
}

/// A text as one clean paragraph per line: a carriage return beside a line
/// feed (in either order) is one line break, not two.
QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

/// Where a box opens: centred over the window it concerns when it fits on the
/// screen there, otherwise centred on that window's screen. A main window
/// docked at the screen's edge would otherwise push half of a box off the
/// screen, and the window manager squeeze it.
QPoint boxPlace(const QWidget& box, const QWidget* concerns)
{
    const QScreen* screen = concerns ? concerns->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QRect place(QPoint(), box.frameGeometry().size());
    place.moveCenter(concerns && concerns->isVisible() ? concerns->frameGeometry().center()
                                                       : area.center());
    if (!area.contains(place))
        place.moveCenter(area.center());
    place.moveLeft(std::max(area.left(), place.left()));
    place.moveTop(std::max(area.top(), place.top()));
    return place.topLeft();
}

/// A box that opens where boxPlace says, at least as wide as its caption.
template <typename Box> class PlacedBox final : public Box {
public:
    template <typename... Arguments>
    explicit PlacedBox(QWidget* concerns, Arguments&&... arguments)
        : Box(std::forward<Arguments>(arguments)...), m_concerns(concerns)
    {
    }

    void keepCaptionWhole()
    {
        const int captionWidth =
            QFontMetrics(this->font()).horizontalAdvance(this->windowTitle()) + TitleBarExtra;
        m_captionWidth = captionWidth;
        // A strut in the box's own layout: its size is the layout's to decide.
        auto* strut = new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        if (auto* grid = qobject_cast<QGridLayout*>(this->layout()))
            grid->addItem(strut, grid->rowCount(), 0, 1, grid->columnCount());
        else if (QLayout* layout = this->layout())
            layout->addItem(strut);
        else {
            delete strut;
            this->setMinimumWidth(captionWidth);
        }
    }

protected:
    void changeEvent(QEvent* event) override
    {
        Box::changeEvent(event);
        keepModalWindowShown(*this, *event);
    }

    void showEvent(QShowEvent* event) override
    {
        Box::showEvent(event);
        if (this->width() < m_captionWidth)
            this->resize(m_captionWidth, this->height());
        this->move(boxPlace(*this, m_concerns));
        bringForwardWhenShown(*this);
    }

private:
    QWidget* m_concerns;
    int m_captionWidth = 0;
};

} // namespace

void QtDialogs::messageBox(QObject* owner, const QString& text, const QString& caption)
{
    // Opened over the window the user is in, which may be a conversation that
    // stays on top of the window the box concerns.
    QWidget* over = userWindow(ownerWindow(owner));
    PlacedBox<QMessageBox> box(over, QMessageBox::NoIcon, caption, withLineBreaks(text),
                               QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // texts from the network are never markup
    box.keepCaptionWhole();
    ownBoxBy(box, over);
    box.exec();
}

std::optional<QString> QtDialogs::inputBox(QObject* owner, const QString& caption,
                                           const QString& prompt, const QString& defaultText)
{
    QWidget* over = userWindow(ownerWindow(owner));
    PlacedBox<QInputDialog> box(over);
    ownBoxBy(box, over);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    box.setInputMode(QInputDialog::TextInput);
    box.keepCaptionWhole();
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

bool QtDialogs::questionBox(QObject* owner, const QString& text, const QString& caption)
{
    QWidget* over = userWindow(ownerWindow(owner));
    PlacedBox<QMessageBox> box(over, QMessageBox::Question, caption, withLineBreaks(text),
                               QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    // What cannot be undone is not done by a hasty Enter.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.keepCaptionWhole();
    ownBoxBy(box, over);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QFont> QtDialogs::fontDialog(QObject* owner, const QFont& initial)
{
    bool accepted = false;
    const QFont font = QFontDialog::getFont(&accepted, initial, userWindow(ownerWindow(owner)));
    if (!accepted)
        return std::nullopt;
    return font;
}

std::optional<QString> QtDialogs::openFileDialog(QObject* owner, const QString& initialFile)
{
    const QString file =
        QFileDialog::getOpenFileName(userWindow(ownerWindow(owner)), QString(), initialFile);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

void QtDialogs::errorBox(const QString& text)
{
    QWidget* over = userWindow(nullptr);
    PlacedBox<QMessageBox> box(over, QMessageBox::Critical, QStringLiteral("Tolvex"),
                               withLineBreaks(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    ownBoxBy(box, over);
    box.exec();
}

} // namespace tolvex
