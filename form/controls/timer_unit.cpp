/*
 * Keeps a timer's period as a property, and tells a listener whenever the stored period changes.
 */
#include "controls/timer_unit.h"

#include <algorithm>
#include <limits>

namespace form {

TimerUnit::TimerUnit(WindowId window, const ControlForm& form, QObject* parent)
    : QObject(parent), Control(window, form.unitId, Kind::Timer)
{
    setPeriod(form.timerPeriod);
}

std::optional<std::int64_t> TimerUnit::readProperty(int index)
{
    if (index == property::timerPeriod)
        return m_period;
    return Control::readProperty(index);
}

bool TimerUnit::writeProperty(int index, std::int64_t value)
{
    if (index == property::timerPeriod) {
        setPeriod(value);
        return true;
    }
    return Control::writeProperty(index, value);
}

void TimerUnit::setPeriod(std::int64_t period)
{
    // Clamped to the int range: a period of 3000000000 stores 2147483647.
    const int stored = int(std::clamp<std::int64_t>(period, 0, std::numeric_limits<int>::max()));
    // Returning here means the listener hears nothing, so the runtime keeps its countdown going.
    if (stored == m_period)
        return;
    m_period = stored;
    // The write takes effect before it returns.
    if (m_periodListener)
        m_periodListener(m_period);
}

} // namespace form
