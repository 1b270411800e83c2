// Timer: raises its periodic event from the message loop every `period`
// milliseconds while the period is above 0. It has no window of its own; it
// keeps the period and reports each restart, and the runtime runs the
// countdown on the platform's clock.
#pragma once

#include "controls/control.h"

#include <QObject>

#include <functional>

namespace form {

class TimerUnit : public QObject, public Control {
public:
    TimerUnit(WindowId window, const ControlForm& form, QObject* parent);

    QWidget* widget() override { return nullptr; }
    std::optional<std::int64_t> readProperty(int index) override;
    bool writeProperty(int index, std::int64_t value) override;

    int period() const { return m_period; }
    bool isRunning() const { return m_period > 0; }
    // Told the new period whenever the countdown stops or starts afresh.
    void setPeriodListener(std::function<void(int period)> listener) { m_periodListener = std::move(listener); }

private:
    // Negative stores 0; the same value again leaves a running countdown
    // alone; any other value stops the timer and, above 0, starts it afresh.
    void setPeriod(std::int64_t period);

    std::function<void(int)> m_periodListener;
    int m_period = 0;
};

} // namespace form
