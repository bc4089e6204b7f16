// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/Dialogs.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace tolvex::test {

/// Dialogs that a test answers in the user's place. Every box is recorded with
/// what the user would have seen; answers come from queues, and an empty queue
/// answers like a user who cancels.
class ScriptedDialogs final : public Dialogs {
public:
    enum class BoxKind { Message, Input, Font, OpenFile, Error, Question };

    struct Box {
        BoxKind kind;
        QString caption;
        QString text;
    };

    void messageBox(QObject* owner, const QString& text, const QString& caption) override;
    std::optional<QString> inputBox(QObject* owner, const QString& caption, const QString& prompt,
                                    const QString& defaultText) override;
    bool questionBox(QObject* owner, const QString& text, const QString& caption) override;
    std::optional<QFont> fontDialog(QObject* owner, const QFont& initial) override;
    std::optional<QString> openFileDialog(QObject* owner, const QString& initialFile) override;
    void errorBox(const QString& text) override;

    /// Boxes shown so far, oldest first.
    QList<Box> boxes;

    /// Only the message boxes, as "caption: text".
    QStringList messages() const;

    QQueue<std::optional<QString>> inputAnswers;
    QQueue<std::optional<QFont>> fontAnswers;
    /// True answers "Yes"; an empty queue answers "No".
    QQueue<bool> questionAnswers;
    QQueue<std::optional<QString>> fileAnswers;

    /// Runs while a box is "open", as a user's nested event loop would: lets a
    /// test deliver datagrams in the middle of a modal box.
    std::function<void(const Box&)> whileOpen;

private:
    void record(BoxKind kind, const QString& caption, const QString& text);
};

} // namespace tolvex::test
