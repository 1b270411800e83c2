// The form runtime: reads forms, builds windows from them, raises control
// events to the program's handlers, owns decoded pictures, the pointer
// capture and the timers' countdowns, runs the message loop and calls the
// exit routine at the end. Everything outside comes through one Platform.
//
// One Runtime exists at a time (the program's, or a test's). The program's
// handlers are plain functions, so the operations in runtime/operations.h reach
// it through Runtime::current().
#pragma once

#include "runtime/bindings.h"
#include "controls/control.h"
#include "controls/form_definition.h"
#include "runtime/memory_reserve.h"
#include "runtime/platform.h"
#include "bytes/allocation_failure.h"
#include "pictures/snapshot_journal.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace form {

class Window;

using PictureHandle = std::int32_t;

// A program's handler bound to one event of a unit.
struct BoundHandler {
    int event;
    std::variant<PlainHandler, MouseHandler> handler;
};
using ExitRoutine = void (*)();

class Runtime {
public:
    explicit Runtime(Platform& platform);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* current();

    // Life cycle, in the order a program calls them.
    // Reads the forms into window templates, resolving every handler and
    // resource name; a form that does not check out is a fatal error.
    void initialise(std::span<const WindowForm* const> forms, const Bindings& bindings,
                    std::span<const std::uint8_t> constantPool);
    void setExitRoutine(ExitRoutine routine) { m_exitRoutine = routine; }
    // Creates the window with dispatch off, raises its created event, then
    // shows and activates it and gives the keyboard focus to its first tab
    // stop. Returns the window; a window the runtime has no form for is its
    // fatal error.
    Window* loadWindow(WindowId id);
    // Runs until the last window is gone; returns the quit code (0).
    int runMessageLoop();
    // Dispatch off for good, remaining windows destroyed, exit routine once.
    void shutdown();

    Platform& platform() const { return m_platform; }

    // Shows the fatal-error box with dispatch off for good, then ends the
    // process with -1; the exit routine does not run. The message goes to
    // standard error first, for the case where no box can be shown. The
    // emergency reserve is given back first, for the box to be built with.
    // A fatal error while another one's box is being built or shown ends the
    // process at once.
    [[noreturn]] void fatalError(const std::string& message);
    // The fatal error "分配 N 字节内存失败!" for an allocation of `bytes` that failed.
    [[noreturn]] void fatalAllocationFailure(RequestedBytes bytes);
    // For the program's event handling: the current runtime's
    // fatalAllocationFailure; returns only when there is no runtime.
    static void reportOutOfMemory(RequestedBytes bytes);

    // For the program's allocator, from inside a request for memory that
    // failed on the GUI thread, where a library may be in the middle of its
    // work and hold its locks; the allocator has said the failure on
    // standard error already. Asks for no memory and takes no lock: dispatch
    // goes off, the reserve is given back, and the fatal error is reported
    // on the way out (reportPendingFailure), within the platform's deadline.
    // Returns false when that cannot be: no runtime, or a fatal error under
    // way already.
    static bool outOfMemory(RequestedBytes bytes);
    // Shows the fatal error of a failure outOfMemory took in, if there is
    // one, and ends the process; otherwise does nothing. Called where no
    // library is in the middle of its work: after each event and handler,
    // and once the application is up.
    static void reportPendingFailure();
    static bool failurePending();

    // Dispatch. A handler that runs out of memory (AllocationFailure, or a
    // std::bad_alloc from Qt or the standard library) ends in the fatal error.
    void runAsHandler(const std::function<void()>& call);
    void raise(Control& control, int event);
    void raiseMouse(Control& control, int event, QPoint position, int keys);

    // Units.
    Control* unit(WindowId window, UnitId unit) const;
    Control* unitByHandle(ControlHandle handle) const;
    // The window a box should stay in front of: the active one of ours, or
    // else the newest. Null when no window is alive.
    Window* frontWindow() const;

    // Pointer capture: at most one control receives every pointer input.
    // A capture taken by a press lasts until the button goes up; one taken
    // for hover rests on a guess about where the pointer is, which the
    // runtime drops whenever that guess may have gone stale.
    enum class CaptureFor { Hover, Press };
    Control* capture() const { return m_capture; }
    bool captureIsForPress() const { return m_capture && m_captureFor == CaptureFor::Press; }
    void setCapture(Control& control, CaptureFor reason);
    void releaseCapture(Control& control);
    // Tells a control holding the capture for hover that the pointer is no
    // longer over it, and frees the capture; a press's capture stays.
    void endHoverCapture();

    // The program's message box: modal for the whole program, in front of its
    // window. The pointer may go anywhere while it is open without the window
    // hearing of it, so hover captures end when it opens and when it closes.
    void showMessageBox(const QString& text, const QString& title);

    // A timer's countdown follows its period: restarted from zero, or stopped at 0.
    void restartCountdown(Control& timer, int period);

    // The journal of the living canvas whose snapshot `bytes` are, found by
    // the origin the bytes carry; null for any other bytes. A picture button
    // given a snapshot asks it which rows may differ from its own copy.
    const SnapshotJournal* snapshotJournalOf(const ByteSet& bytes) const;

    // Decoded pictures; a handle stays valid until the runtime ends.
    PictureHandle addPicture(QImage picture);
    const QImage* picture(PictureHandle handle) const;

private:
    struct Template {
        const WindowForm* form;
        std::vector<BoundHandler> windowBindings;
        std::vector<std::vector<BoundHandler>> controlBindings; // per control, form order
        ByteSet backgroundPicture; // a view of the pool
    };
    bool readForm(const WindowForm& form, const Bindings& bindings, Template& out) const;
    // Gives the window and its controls their handles and bindings, and
    // listens to what they report.
    void takeIn(Window& window, const Template& form);
    void watchTimers(Window& window);
    void forget(Window& window);
    // Dispatch off and every remaining window destroyed, with its timers:
    // what shutdown() and the destructor share.
    void destroyWindows();
    const BoundHandler* binding(const Control& control, int event) const;
    void beginFatalError();
    [[noreturn]] void endWithFatalError(const std::string& message);

    // Handles count up from here: never 0, which stands for none, and in the
    // range of the native window handles they stand in for.
    static constexpr ControlHandle firstControlHandle = 0x00010010;

    Platform& m_platform;
    MemoryReserve m_reserve {emergencyReserveBytes};
    std::span<const std::uint8_t> m_constantPool;
    std::map<WindowId, Template> m_templates;
    std::map<ControlHandle, Control*> m_units;
    std::map<ControlHandle, std::vector<BoundHandler>> m_bindings;
    std::vector<Window*> m_windows;
    std::vector<std::unique_ptr<QImage>> m_pictures;
    std::map<ControlHandle, std::unique_ptr<Countdown>> m_countdowns;
    Control* m_capture = nullptr;
    CaptureFor m_captureFor = CaptureFor::Hover;
    ExitRoutine m_exitRoutine = nullptr;
    ControlHandle m_nextHandle = firstControlHandle;
    bool m_dispatchEnabled = false;
    bool m_loopRunning = false;
    bool m_shutDown = false;
    bool m_fatalErrorBegun = false;
    bool m_failurePending = false;
    RequestedBytes m_pendingFailureBytes = 0;
};

} // namespace form
