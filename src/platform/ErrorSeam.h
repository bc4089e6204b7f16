// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <functional>
#include <utility>

namespace tolvex {

class MessageBoxes;

/// Where every handler that the event loop runs (a widget's signal, a timer,
/// a datagram, a web server event) meets the rest of the program: an error
/// that the handler does not deal with ends that handler only, is shown in
/// the application's error box, and the program goes on. No exception ever
/// reaches the event loop.
class ErrorSeam {
public:
    explicit ErrorSeam(MessageBoxes& boxes) : m_boxes(boxes) {}

    /// Runs the handler, catching whatever it throws.
    void run(const std::function<void()>& handler) const noexcept;

    /// The handler, wrapped so that it runs through run(). Like the handler
    /// itself, it can be connected to any signal whose first arguments it
    /// takes.
    template <typename Handler> auto guard(Handler handler) const
    {
        return [ this, handler = std::move(handler) ](
            auto&&... arguments) requires std::invocable<const Handler&, decltype(arguments)...>
        {
            run([&] { handler(std::forward<decltype(arguments)>(arguments)...); });
        };
    }

private:
    MessageBoxes& m_boxes;
};

} // namespace tolvex
