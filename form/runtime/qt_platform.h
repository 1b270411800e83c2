// The platform as the program runs it: Qt's message boxes, timers and style
// hints, and an immediate end of the process after a fatal error.
#pragma once

#include "runtime/platform.h"

#include <QPixmap>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace form {

class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    // Once the application is up: makes ready what the fatal-error box and
    // its report need, so that none of it is looked for (icon themes,
    // settings, the accessibility bridge and its D-Bus connection) while
    // memory is short or a library holds its locks.
    void prepareForFatalErrors();
    // Whether destroying the application could hang the process. Qt's
    // Wayland client joins its event thread then, and that thread may be
    // waiting inside libwayland for a read the GUI thread prepared and will
    // never finish: the window is closed, the process never ends.
    static bool teardownCanHang();

    void showMessageBox(const QString& text, const QString& title, QWindow* front) override;
    void showFatalError(const QString& title, const QString& text) override;
    [[noreturn]] void endProcess(int exitCode) override;
    void fatalReportPending() override;
    std::unique_ptr<Countdown> startCountdown(int periodMs, std::function<void()> elapsed) override;
    int doubleClickInterval() const override;
    int doubleClickDistance() const override;

private:
    // Pictures need the application first, hence optional.
    std::optional<QPixmap> m_fatalIcon;
    std::optional<QPixmap> m_okIcon; // only where the style puts icons on buttons
    // A byte written to the pipe wakes the message loop, whose next event
    // then reports what is pending.
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
};

} // namespace form
