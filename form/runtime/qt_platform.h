// The platform as the program runs it: Qt's message boxes, timers and style
// hints, and an immediate end of the process after a fatal error.
#pragma once

#include "runtime/platform.h"

namespace form {

class QtPlatform : public Platform {
public:
    void showMessageBox(const QString& text, const QString& title, QWindow* front) override;
    void showFatalError(const QString& title, const QString& text) override;
    [[noreturn]] void endProcess(int exitCode) override;
    std::unique_ptr<Countdown> startCountdown(int periodMs, std::function<void()> elapsed) override;
    int doubleClickInterval() const override;
    int doubleClickDistance() const override;
};

} // namespace form
