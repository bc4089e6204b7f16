// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"

namespace tolvex::test {

namespace {

// Plays the user for modal boxes. Each box goes through record() first and then takes the oldest
// answer from the queue of its kind. An empty queue and a queued nullopt both come back as a
// cancelled box.
template <typename T> std::optional<T> nextAnswer(QQueue<std::optional<T>>& answers)
{
    if (answers.isEmpty())
        return std::nullopt;
    return answers.dequeue();
}

} // namespace

void ScriptedDialogs::record(BoxKind kind, const QString& caption, const QString& text)
{
    boxes << Box{kind, caption, text};
    // Runs before the caller takes its answer, so the callback can still queue the answer to the
    // very box that is open.
    if (whileOpen)
        whileOpen(boxes.last());
}

void ScriptedDialogs::messageBox(QObject*, const QString& text, const QString& caption)
{
    record(BoxKind::Message, caption, text);
}

std::optional<QString> ScriptedDialogs::inputBox(QObject*, const QString& caption,
                                                 const QString& prompt, const QString&)
{
    record(BoxKind::Input, caption, prompt);
    return nextAnswer(inputAnswers);
}

bool ScriptedDialogs::questionBox(QObject*, const QString& text, const QString& caption)
{
    record(BoxKind::Question, caption, text);
    // The emptiness check must come first, as dequeue() needs an element.
    return !questionAnswers.isEmpty() && questionAnswers.dequeue();
}

std::optional<QFont> ScriptedDialogs::fontDialog(QObject*, const QFont&)
{
    record(BoxKind::Font, QString(), QString());
    return nextAnswer(fontAnswers);
}

std::optional<QString> ScriptedDialogs::openFileDialog(QObject*, const QString& initialFile)
{
    // The box has no caption or prompt here, so the suggested file is kept as its text.
    record(BoxKind::OpenFile, QString(), initialFile);
    return nextAnswer(fileAnswers);
}

void ScriptedDialogs::errorBox(const QString& text)
{
    record(BoxKind::Error, QString(), text);
}

QStringList ScriptedDialogs::messages() const
{
    QStringList result;
    for (const Box& box : boxes) {
        if (box.kind == BoxKind::Message)
            result << box.caption + QStringLiteral(": ") + box.text;
    }
    return result;
}

} // namespace tolvex::test
