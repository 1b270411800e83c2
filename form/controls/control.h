// What every unit of a window shares: its identity, its bound handlers and
// the common properties. Each kind is a Qt object that also is a Control.
#pragma once

#include "bytes/byte_set.h"
#include "pictures/snapshot_journal.h"
#include "controls/form_definition.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace form {

// The number the runtime gives each control's own window when it takes the
// control in (never 0, which stands for none): what the program holds and
// passes where a native window handle is asked for, as for a snapshot.
using ControlHandle = std::int32_t;

// Property indexes, as the form runtime's property table numbers them and
// handlers address them: 0 to 7 are common to every kind, from 8 up they
// belong to the kind.
namespace property {
inline constexpr int left = 0;
inline constexpr int top = 1;
inline constexpr int width = 2;
inline constexpr int height = 3;
inline constexpr int tag = 4;
inline constexpr int visible = 5;
inline constexpr int disabled = 6;
inline constexpr int cursor = 7;
inline constexpr int timerPeriod = 8;       // Timer
inline constexpr int canvasBackground = 9;  // DrawPanel
inline constexpr int penColour = 17;        // DrawPanel
inline constexpr int brushColour = 19;      // DrawPanel
inline constexpr int normalPicture = 10;    // PicBtn, bytes
inline constexpr int transparentColour = 14; // PicBtn
} // namespace property

// Pointer input in the runtime's own terms, after routing to a control.
struct PointerInput {
    enum class Type {
        Press,
        DoublePress,
        Release,
        Move,
        // The left button went up where this control never saw it (another
        // program's grab, a modal box): end whatever the press began.
        LostRelease,
        // The pointer is no longer over the control, though no move said so:
        // it left the window, or a modal box came up or went.
        HoverLost,
    } type;
    QPoint local;      // in the control's client coordinates, signed
    QPoint windowPos;  // in the window's client coordinates
    bool leftDown;     // the left button is held after this input
    bool underPointer; // the topmost control under the pointer is this one
};

// What a control wants done after its own handling of pointer input. The
// router owns the capture and raises the events, so controls never call up.
struct PointerReply {
    enum class Capture { Keep, Take, Release } capture = Capture::Keep;
    bool clicked = false; // raise the control's click event
};

class Control {
public:
    Control(WindowId window, UnitId unit, Kind kind);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    WindowId windowId() const { return m_window; }
    UnitId unitId() const { return m_unit; }
    Kind kind() const { return m_kind; }
    // Given by the runtime when it takes the control in; 0 until then.
    ControlHandle controlHandle() const { return m_handle; }
    void setControlHandle(ControlHandle handle) { m_handle = handle; }

    // The control's own window; null for kinds without one (the timer).
    virtual QWidget* widget() = 0;

    virtual std::optional<std::int64_t> readProperty(int index);
    // Returns false when the kind has no such property or refuses the value.
    virtual bool writeProperty(int index, std::int64_t value);
    // `source`, when given, is the journal that made `bytes` (their origin
    // says so), which may know how they relate to what the control holds.
    virtual bool writeBytesProperty(int index, const ByteSet& bytes, const SnapshotJournal* source);

    // Whether the runtime routes pointer input to this control itself rather
    // than leaving it to the toolkit's own widget (the push button).
    virtual bool routesPointer() const { return false; }
    // Whether a point of the control's rectangle belongs to its window shape.
    virtual bool shapeContains(QPoint local) const;
    // The control's own handling, after any bound handler has run.
    virtual PointerReply handlePointer(const PointerInput&) { return {}; }

    // Where the control reports events that come from its own widget (a
    // push button's click); the runtime raises them to the bound handlers.
    using EventReporter = std::function<void(Control& control, int event)>;
    void setEventReporter(EventReporter reporter) { m_reportEvent = std::move(reporter); }

protected:
    void report(int event)
    {
        if (m_reportEvent)
            m_reportEvent(*this, event);
    }

private:
    WindowId m_window;
    UnitId m_unit;
    Kind m_kind;
    ControlHandle m_handle = 0;
    std::int64_t m_tag = 0;
    EventReporter m_reportEvent;
};

} // namespace form
