/*
 * Holds the program's windows, controls and handler bindings, and dispatches their events.
 * initialise resolves every form's handler names and background picture up front. loadWindow
 * builds a window from its stored template, registers each control under a fresh handle, hooks up
 * the input adapter and timers, then raises created. Every handler runs through runAsHandler,
 * which turns an allocation failure into the fatal-error box followed by exit code -1.
 * m_dispatchEnabled gates all raising: it is cleared while a window is built, during a fatal error
 * and at teardown. Windows unregister through their closing listener, and the last one gone ends
 * the message loop.
 */
#include "runtime/runtime.h"

#include "runtime/fatal_error.h"
#include "runtime/qt_input.h"
#include "runtime/standard_error.h"
#include "controls/draw_panel.h"
#include "controls/timer_unit.h"
#include "controls/window.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace form {

namespace {

// The most recently constructed runtime; the static out-of-memory hooks reach it through this, and
// the destructor clears it only if it still points at that runtime.
Runtime* currentRuntime = nullptr;

// Returns the first entry with a matching name, so a later duplicate is never found; null when no
// entry matches.
template <typename Entry>
const Entry* findByName(std::span<const Entry> entries, std::string_view name)
{
    for (const Entry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Resolves each binding's handler name; mouse events need mouse handlers.
bool bind(std::span<const EventBinding> events, const Bindings& bindings, std::vector<BoundHandler>& out)
{
    for (const EventBinding& binding : events) {
        const HandlerEntry* entry = findByName(bindings.handlers, binding.handler);
        if (!entry)
            return false;
        // A mouse event bound to a plain handler, or the other way round, fails the whole form,
        // because raise and raiseMouse each call only the alternative they expect.
        const bool wantsMouse = event::isMouseEvent(binding.event);
        if (wantsMouse != std::holds_alternative<MouseHandler>(entry->handler))
            return false;
        out.push_back({binding.event, entry->handler});
    }
    return true;
}

} // namespace

Runtime::Runtime(Platform& platform) : m_platform(platform)
{
    currentRuntime = this;
}

Runtime::~Runtime()
{
    // Without shutdown() (a start that failed, a test) the program never
    // reached its end: the windows go, but the exit routine does not run.
    destroyWindows();
    if (currentRuntime == this)
        currentRuntime = nullptr;
}

Runtime* Runtime::current()
{
    return currentRuntime;
}

bool Runtime::readForm(const WindowForm& form, const Bindings& bindings, Template& out) const
{
    if (!isWellFormed(form))
        return false;
    out.form = &form;
    if (!bind(form.events, bindings, out.windowBindings))
        return false;
    for (const ControlForm& control : form.controls) {
        // One vector per control, in form order, pushed before binding; takeIn later gives the
        // i-th control of the window the i-th vector.
        out.controlBindings.emplace_back();
        if (!bind(control.events, bindings, out.controlBindings.back()))
            return false;
    }
    if (!form.backgroundPicture.empty()) {
        const ResourceEntry* resource = findByName(bindings.resources, form.backgroundPicture);
        if (!resource)
            return false;
        out.backgroundPicture = ByteSet::fromConstantPool(m_constantPool, resource->byteSet);
        // A resource whose bytes cannot be taken from the constant pool makes the form unreadable.
        if (out.backgroundPicture.isNull())
            return false;
    }
    return true;
}

void Runtime::initialise(std::span<const WindowForm* const> forms, const Bindings& bindings,
                         std::span<const std::uint8_t> constantPool)
{
    // Set before any form is read, because readForm takes background pictures from this pool.
    m_constantPool = constantPool;
    for (const WindowForm* form : forms) {
        Template read;
        // A null form, an unreadable one, or a second form with a window id already in use is
        // fatal; fatalError never returns, so only accepted forms are stored.
        if (!form || !readForm(*form, bindings, read) || m_templates.contains(form->windowId))
            fatalError(formUnreadableMessage);
        m_templates.emplace(form->windowId, std::move(read));
    }
}

Window* Runtime::loadWindow(WindowId id)
{
    const auto found = m_templates.find(id);
    // A missing template, or no QApplication to make widgets with, is fatal.
    if (found == m_templates.end() || !QApplication::instance())
        fatalError(startWindowFailedMessage);
    const Template& form = found->second;

    // Nothing is raised while the window and its controls come into being.
    m_dispatchEnabled = false;
    auto* window = new Window(*form.form, ByteSet::fromConstantPool(m_constantPool, form.backgroundPicture.block()));
    takeIn(*window, form);
    // An allocation failure during construction only marked a pending failure through outOfMemory;
    // it is reported here, before dispatch comes back on.
    reportPendingFailure();
    // Stays off after shutdown, so a window loaded by the exit routine raises nothing.
    m_dispatchEnabled = !m_shutDown;

    raise(*window, event::created);
    // The created handler may have closed the window, and forget then removed it from m_windows;
    // only a window still listed is shown and focused.
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) {
        window->show();
        window->activateWindow();
        window->focusFirstTabStop();
    }
    return window;
}

int Runtime::runMessageLoop()
{
    // With no window, nothing could ever quit the loop, so the loop is not entered and 0 is
    // returned.
    if (m_windows.empty())
        return 0;
    // forget reads this flag and quits the loop only while it is running.
    m_loopRunning = true;
    const int code = QApplication::exec();
    m_loopRunning = false;
    return code;
}

void Runtime::shutdown()
{
    if (m_shutDown)
        return;
    // Set first: a window loaded from here on keeps dispatch off.
    m_shutDown = true;
    destroyWindows();
    if (m_exitRoutine)
        m_exitRoutine();
    m_pictures.clear();
}

void Runtime::destroyWindows()
{
    // Off first, so no handler runs while the windows' controls are deleted.
    m_dispatchEnabled = false;
    // Deleting a window removes it from m_windows.
    while (!m_windows.empty())
        delete m_windows.back();
    // Drops any countdown that forget did not already erase.
    m_countdowns.clear();
}

void Runtime::fatalError(const std::string& message)
{
    // If a fatal error is already under way, this ends the process at once. Otherwise it turns
    // dispatch off and frees the reserve before the message is written.
    beginFatalError();
    // Written to standard error before the box, so the message is kept even if the box never
    // shows.
    standard_error::sayLine(message);
    endWithFatalError(message);
}

void Runtime::fatalAllocationFailure(RequestedBytes bytes)
{
    // The reserve goes back before the message is made, which needs memory.
    beginFatalError();
    const AllocationFailureText text = allocationFailureText(bytes);
    standard_error::sayLine(text.view());
    endWithFatalError(std::string(text.view()));
}

void Runtime::reportOutOfMemory(RequestedBytes bytes)
{
    // Does nothing without a runtime; with one, it never returns.
    if (Runtime* runtime = current())
        runtime->fatalAllocationFailure(bytes);
}

bool Runtime::outOfMemory(RequestedBytes bytes)
{
    // Runs inside the allocation that failed, so no box is built here. It records the failure,
    // stops dispatch, frees the reserve and tells the platform, and reportPendingFailure reports
    // it later. It returns false with no runtime, once a fatal error has begun or while a failure
    // is already pending, so only the first failure is recorded.
    Runtime* runtime = currentRuntime;
    if (!runtime || runtime->m_fatalErrorBegun || runtime->m_failurePending)
        return false;
    runtime->m_failurePending = true;
    runtime->m_pendingFailureBytes = bytes;
    runtime->m_dispatchEnabled = false;
    runtime->m_reserve.release();
    runtime->m_platform.fatalReportPending();
    return true;
}

void Runtime::reportPendingFailure()
{
    Runtime* runtime = currentRuntime;
    // Cheap when nothing is pending, which is why it can be called after every handler and every
    // window load.
    if (!runtime || !runtime->m_failurePending || runtime->m_fatalErrorBegun)
        return;
    runtime->beginFatalError();
    // Said on standard error already, from inside the request that failed.
    runtime->endWithFatalError(std::string(allocationFailureText(runtime->m_pendingFailureBytes).view()));
}

bool Runtime::failurePending()
{
    return currentRuntime && currentRuntime->m_failurePending;
}

void Runtime::beginFatalError()
{
    // The box of an earlier fatal error could not be built or shown without
    // failing in turn: there is nothing left to report this one with.
    if (m_fatalErrorBegun)
        m_platform.endProcess(-1);
    m_fatalErrorBegun = true;
    // Nothing may run while the box is open, nor after it.
    m_dispatchEnabled = false;
    // Frees memory for building the message and the box.
    m_reserve.release();
}

void Runtime::endWithFatalError(const std::string& message)
{
    m_platform.showFatalError(QString::fromUtf8(fatalErrorTitle), QString::fromStdString(fatalErrorText(message)));
    m_platform.endProcess(-1);
    // A platform whose ending returns has broken its word: never carry on.
    std::abort();
}

void Runtime::runAsHandler(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AllocationFailure& failure) {
        fatalAllocationFailure(failure.bytes);
    } catch (const std::bad_alloc&) {
        // The program's allocator reports every request it cannot meet
        // itself, with its size; what arrives here was refused before any
        // memory was asked for (a size past what Qt or the standard library
        // can hold), and has no byte count to report.
        fatalAllocationFailure(0);
    }
    // A failure that the allocator only recorded during the handler is reported as soon as the
    // handler returns, before anything else is dispatched.
    reportPendingFailure();
}

void Runtime::watchTimers(Window& window)
{
    // Each timer control gets a listener, so a later change of its period restarts its countdown;
    // a countdown for the current period starts now.
    for (Control* control : window.controls()) {
        if (control->kind() != Kind::Timer)
            continue;
        auto* timer = static_cast<TimerUnit*>(control);
        timer->setPeriodListener([this, timer](int period) { restartCountdown(*timer, period); });
        restartCountdown(*timer, timer->period());
    }
}

void Runtime::restartCountdown(Control& timer, int period)
{
    const ControlHandle handle = timer.controlHandle();
    // Any running countdown stops first, so a period of zero or less just stops the timer.
    m_countdowns.erase(handle);
    if (period <= 0)
        return;
    // Each tick looks the control up by handle, so after forget has erased it, a late tick raises
    // nothing.
    m_countdowns[handle] = m_platform.startCountdown(period, [this, handle] {
        if (Control* control = unitByHandle(handle))
            raise(*control, event::periodic);
    });
}

void Runtime::raise(Control& control, int event)
{
    // Every event passes this gate, so clearing m_dispatchEnabled silences all handlers at once.
    if (!m_dispatchEnabled)
        return;
    // An event with no binding, or whose handler is not a plain one, is ignored.
    if (const BoundHandler* bound = binding(control, event)) {
        if (const auto* handler = std::get_if<PlainHandler>(&bound->handler))
            runAsHandler(*handler);
    }
}

void Runtime::raiseMouse(Control& control, int event, QPoint position, int keys)
{
    if (!m_dispatchEnabled)
        return;
    if (const BoundHandler* bound = binding(control, event)) {
        if (const auto* handler = std::get_if<MouseHandler>(&bound->handler))
            runAsHandler([&] { (*handler)(position.x(), position.y(), keys); });
    }
}

Control* Runtime::unit(WindowId windowId, UnitId unitId) const
{
    // A linear scan over the controls of every window; null when no control has that pair.
    for (const auto& [handle, control] : m_units) {
        if (control->windowId() == windowId && control->unitId() == unitId)
            return control;
    }
    return nullptr;
}

Control* Runtime::unitByHandle(ControlHandle handle) const
{
    const auto found = m_units.find(handle);
    return found == m_units.end() ? nullptr : found->second;
}

void Runtime::takeIn(Window& window, const Template& form)
{
    const auto take = [this](Control& unit, const std::vector<BoundHandler>& bindings) {
        // Handles come from a counter that only goes up here, so a handle that forget erased is
        // never given to another control.
        const ControlHandle handle = m_nextHandle++;
        unit.setControlHandle(handle);
        m_units.emplace(handle, &unit);
        m_bindings.emplace(handle, bindings);
        // Controls report their events through raise, so the dispatch gate applies to them too.
        unit.setEventReporter([this](Control& from, int event) { raise(from, event); });
    };
    take(window, form.windowBindings);
    for (std::size_t i = 0; i < window.controls().size(); ++i)
        take(*window.controls()[i], form.controlBindings.at(i));
    m_windows.push_back(&window);
    window.setClosingListener([this](Window& closing) { forget(closing); });
    // The window's input comes through the runtime's own input layer.
    window.windowHandle()->installEventFilter(new QtInputAdapter(*this, window));
    watchTimers(window);
}

void Runtime::forget(Window& window)
{
    // A copy, with the window added, so the window's own handle is erased as well.
    std::vector<Control*> units = window.controls();
    units.push_back(&window);
    for (Control* unit : units) {
        const ControlHandle handle = unit->controlHandle();
        m_units.erase(handle);
        m_bindings.erase(handle);
        m_countdowns.erase(handle);
        // A capture held by a control of the closing window is cleared without sending HoverLost.
        if (m_capture == unit)
            m_capture = nullptr;
    }
    std::erase(m_windows, &window);
    // The last window gone ends the loop, as a quit message would.
    if (m_windows.empty() && m_loopRunning)
        QApplication::exit(0);
}

const BoundHandler* Runtime::binding(const Control& control, int event) const
{
    // A control that was never taken in, or has been forgotten, has no bindings; for an event
    // bound twice, the first binding wins.
    const auto found = m_bindings.find(control.controlHandle());
    if (found == m_bindings.end())
        return nullptr;
    for (const BoundHandler& bound : found->second) {
        if (bound.event == event)
            return &bound;
    }
    return nullptr;
}

const SnapshotJournal* Runtime::snapshotJournalOf(const ByteSet& bytes) const
{
    // Only bytes with an origin can come from a draw panel's journal; the journal whose id equals
    // the origin's source is returned.
    const std::optional<ByteSet::Origin> origin = bytes.origin();
    if (!origin)
        return nullptr;
    for (const auto& [handle, control] : m_units) {
        if (control->kind() != Kind::DrawPanel)
            continue;
        const SnapshotJournal& journal = static_cast<const DrawPanel*>(control)->snapshotJournal();
        if (journal.id() == origin->source)
            return &journal;
    }
    return nullptr;
}

Window* Runtime::frontWindow() const
{
    // The active window if there is one, otherwise the last one loaded that is still open; null
    // when no window is open.
    for (Window* window : m_windows) {
        if (window->isActiveWindow())
            return window;
    }
    return m_windows.empty() ? nullptr : m_windows.back();
}

void Runtime::setCapture(Control& control, CaptureFor reason)
{
    // Replaces any earlier holder without telling it.
    m_capture = &control;
    m_captureFor = reason;
}

void Runtime::releaseCapture(Control& control)
{
    // Only the holder can release the capture; a release by any other control is ignored.
    if (m_capture == &control)
        m_capture = nullptr;
}

void Runtime::endHoverCapture()
{
    // Press captures stay: only a hover capture ends here.
    if (!m_capture || captureIsForPress())
        return;
    Control* holder = m_capture;
    // Cleared before the holder is told, so its handling already sees no capture.
    m_capture = nullptr;
    // (-1, -1) marks no position, since the pointer may be anywhere.
    const QPoint nowhere(-1, -1);
    holder->handlePointer({PointerInput::Type::HoverLost, nowhere, nowhere, false, false});
}

void Runtime::showMessageBox(const QString& text, const QString& title)
{
    // Before the box, so no control keeps its hover look while the box blocks input; and again
    // after, for a hover capture taken while the box's loop ran.
    endHoverCapture();
    Window* front = frontWindow();
    m_platform.showMessageBox(text, title, front ? front->windowHandle() : nullptr);
    endHoverCapture();
}

PictureHandle Runtime::addPicture(QImage picture)
{
    // A null image gets 0, which picture() never resolves.
    if (picture.isNull())
        return 0;
    m_pictures.push_back(std::make_unique<QImage>(std::move(picture)));
    // Handles are 1-based positions, so the first picture is 1 and 0 stays free to mean none.
    return PictureHandle(m_pictures.size());
}

const QImage* Runtime::picture(PictureHandle handle) const
{
    // With two pictures, handle 3, or any handle at or below 0, gives null.
    if (handle <= 0 || std::size_t(handle) > m_pictures.size())
        return nullptr;
    return m_pictures[std::size_t(handle) - 1].get();
}

} // namespace form
