// SPDX-License-Identifier: MIT
#pragma once
// The application's default error handler: every window handler runs inside RunHandler (or is
// wrapped with Guard), and an error escaping it is shown in the standard error box, after which
// the program goes on with whatever state the handler had reached.

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The standard error box: error icon, OK button, the application's title as caption, and the
// message with a full stop added when it does not end in one.
//
// One box at a time: an error that arrives while a box is open (only possible from something
// that runs inside the box's own event loop, such as a message-queue timer) is dropped rather
// than stacking a second box on the first. The spin timer never ticks while a box is open.
class ErrorBox {
  public:
    // Receives what the box would show, instead of the box; tests use it. An empty recorder
    // brings the real box back.
    using Recorder = std::function<void(const QString& caption, const QString& text)>;
    static void SetRecorder(Recorder recorder);

    // The application's title: its display name, or "Vostrel" while it has none.
    static QString Caption();

    // The box's text for a message (ErrorBoxText of the engine's errors).
    static QString BoxText(const QString& message);

    // Shows the box for a message and returns when it is closed. Does nothing while another box
    // is open.
    static void Show(const QString& message);

    // True while a box (or the recorder) is showing an error.
    static bool IsOpen();
};

// Shows an error's message (its what(), read as UTF-8) in the error box.
void ShowException(const std::exception& error);

// Runs a handler; an exception escaping it goes to the error box. Returns true when the handler
// finished without an error.
bool RunHandler(const std::function<void()>& handler) noexcept;

// Runs a handler; when it fails, show() first brings the displays to the state the handler
// reached, then the error goes on (to the error box).
template <class Handler, class Show> void ShowOnError(Handler&& handler, Show&& show) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        std::forward<Show>(show)();
        throw;
    }
}

// Wraps a handler for connecting to a signal: the result runs the handler under RunHandler.
// The handler may take the signal's arguments or none.
template <class F> auto Guard(F handler) {
    return [handler = std::move(handler)](auto&&... args) mutable {
        RunHandler([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>) {
                handler(std::forward<decltype(args)>(args)...);
            } else {
                handler();
            }
        });
    };
}
