// Everything the runtime needs from the world outside the program's window:
// message boxes, the fatal-error box and the end of the process, countdowns
// for timers, and the double-click settings. The program passes the Qt
// platform; tests pass a fake, so nothing else is process-wide.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWindow;

namespace form {

// A running countdown; it stops when destroyed.
class Countdown {
public:
    virtual ~Countdown() = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // A box with one OK button and no icon, modal for the whole program and
    // kept in front of `front` (null when no window is alive). Returns once
    // the user has closed it.
    virtual void showMessageBox(const QString& text, const QString& title, QWindow* front) = 0;

    // The fatal-error box (error icon, no owner), then the end of the process.
    virtual void showFatalError(const QString& title, const QString& text) = 0;
    [[noreturn]] virtual void endProcess(int exitCode) = 0;
    // Memory ran out inside a library on the GUI thread; its fatal error is
    // to be reported once the library's work is done. Called from inside the
    // failing request: asks for no memory and takes no lock. Sees to it that
    // the report comes soon (the message loop is woken for it) and that the
    // process ends with -1 if it does not come within the deadline.
    virtual void fatalReportPending() = 0;

    // Calls `elapsed` from the message loop every `periodMs` milliseconds
    // until the returned countdown is destroyed; never from inside this call.
    virtual std::unique_ptr<Countdown> startCountdown(int periodMs, std::function<void()> elapsed) = 0;

    // Two presses this close in time (milliseconds) and space (pixels) pair up.
    virtual int doubleClickInterval() const = 0;
    virtual int doubleClickDistance() const = 0;
};

} // namespace form
