/*
 * Entry points for handlers: each finds its control through the current Runtime by window and
 * unit, or by native handle, and quietly yields 0 or an empty ByteSet when there is no runtime, no
 * such control or no widget. Canvas calls go to a DrawPanel only. A snapshot of a canvas comes
 * from its persistent image; a snapshot of any other control renders its widget.
 */
#include "runtime/operations.h"

#include "pictures/bmp_codec.h"
#include "controls/draw_panel.h"
#include "text/gbk_text.h"
#include "pictures/picture.h"
#include "pictures/scale.h"
#include "controls/window.h"

#include <QWidget>

#include <algorithm>

namespace form {

namespace {

// Null without a runtime, so every operation also does nothing before one exists.
Control* findUnit(WindowId window, UnitId unit)
{
    const Runtime* runtime = Runtime::current();
    return runtime ? runtime->unit(window, unit) : nullptr;
}

DrawPanel* findCanvas(WindowId window, UnitId unit)
{
    Control* control = findUnit(window, unit);
    // A unit of any other kind is treated as no canvas at all.
    return control && control->kind() == Kind::DrawPanel ? static_cast<DrawPanel*>(control) : nullptr;
}

// The requested snapshot side from its natural length.
std::int64_t snapshotSide(int requested, int natural)
{
    if (requested == 0)
        return natural;
    if (requested < 0) {
        const std::int64_t percent = std::max<std::int64_t>(-std::int64_t(requested), 10);
        return std::max<std::int64_t>(std::int64_t(natural) * percent / 100, 1);
    }
    return requested;
}

} // namespace

std::int64_t readProperty(WindowId window, UnitId unit, int index)
{
    Control* control = findUnit(window, unit);
    // An index the control does not know reads as 0, the same as an unknown unit.
    return control ? control->readProperty(index).value_or(0) : 0;
}

void writeProperty(WindowId window, UnitId unit, int index, std::int64_t value)
{
    if (Control* control = findUnit(window, unit))
        control->writeProperty(index, value);
}

void writePictureProperty(WindowId window, UnitId unit, int index, const ByteSet& bytes)
{
    // The runtime supplies the journal that stamped `bytes`, if any, so the control can compare
    // only the rows that changed.
    if (Control* control = findUnit(window, unit))
        control->writeBytesProperty(index, bytes, Runtime::current()->snapshotJournalOf(bytes));
}

void moveControl(WindowId window, UnitId unit, int left, int top, int width, int height)
{
    Control* control = findUnit(window, unit);
    QWidget* w = control ? control->widget() : nullptr;
    if (!w)
        return;
    const QRect current = w->geometry();
    // Only exactly -1 keeps a part; a width or height below that becomes 0, and a position below
    // it is used as given.
    const QRect wanted(left == keep ? current.x() : left, top == keep ? current.y() : top,
                       width == keep ? current.width() : std::max(width, 0),
                       height == keep ? current.height() : std::max(height, 0));
    if (wanted != current)
        w->setGeometry(wanted);
}

ControlHandle nativeWindowHandle(WindowId window, UnitId unit)
{
    Control* control = findUnit(window, unit);
    // A control without a widget has no native handle to give, so 0.
    return control && control->widget() ? control->controlHandle() : 0;
}

PictureHandle loadPicture(const ByteSet& bytes)
{
    Runtime* runtime = Runtime::current();
    if (!runtime)
        return 0;
    std::optional<QImage> picture = decodePicture(bytes.data());
    // Bytes that do not decode add nothing to the runtime's pictures.
    return picture ? runtime->addPicture(std::move(*picture)) : 0;
}

void drawPicture(WindowId window, UnitId canvas, PictureHandle picture, int left, int top)
{
    DrawPanel* panel = findCanvas(window, canvas);
    const QImage* image = Runtime::current() ? Runtime::current()->picture(picture) : nullptr;
    if (panel && image)
        panel->drawPicture(*image, left, top);
}

void drawEllipse(WindowId window, UnitId canvas, int left, int top, int right, int bottom)
{
    if (DrawPanel* panel = findCanvas(window, canvas))
        panel->drawEllipse(left, top, right, bottom);
}

ByteSet snapshot(ControlHandle handle, int width, int height)
{
    Runtime* runtime = Runtime::current();
    Control* control = runtime ? runtime->unitByHandle(handle) : nullptr;
    QWidget* w = control ? control->widget() : nullptr;
    if (!w)
        return {};
    // A top-level window's natural size is its outer frame, not only its client area.
    const QSize natural = w->isWindow() ? w->frameGeometry().size() : w->size();
    const std::int64_t wantedWidth = snapshotSide(width, natural.width());
    const std::int64_t wantedHeight = snapshotSide(height, natural.height());
    // Sides are 64-bit here, so a large positive request or percentage cannot overflow before the
    // limit check.
    if (!isAcceptablePictureSize(wantedWidth, wantedHeight))
        return {};

    // A canvas is what its persistent image holds, shown or not. Any other
    // window is rendered, into a picture of the runtime's format so that
    // nothing needs converting: a top-level window's frame belongs to the
    // desktop, which draws it where the runtime cannot, so its client area
    // is placed where it lies in the frame, on black. Other sizes are
    // stretched from the natural size by the runtime's own averaging.
    const QSize wanted {int(wantedWidth), int(wantedHeight)};
    if (control->kind() == Kind::DrawPanel) {
        auto* panel = static_cast<DrawPanel*>(control);
        const QImage& image = panel->image();
        // The journal's shared file serves only an exact size match; any other size is stretched
        // and encoded afresh.
        if (image.size() == wanted)
            return panel->snapshotFile();
        return encodeBmp(stretchPicture(image, wanted));
    }
    QImage rendered = allocatePicture(natural);
    rendered.fill(Qt::black);
    // The client area's offset inside the frame: a frame at (100, 80) with its client at (108,
    // 110) draws at (8, 30).
    const QPoint clientInFrame = w->isWindow() ? w->geometry().topLeft() - w->frameGeometry().topLeft() : QPoint();
    w->render(&rendered, clientInFrame, {}, QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return encodeBmp(rendered.size() == wanted ? rendered : stretchPicture(rendered, wanted));
}

int messageBox(const char* gbkText, const char* gbkTitle)
{
    Runtime* runtime = Runtime::current();
    if (!runtime)
        return 0;
    // The texts arrive GBK-encoded and are converted to Unicode before the box shows them.
    runtime->showMessageBox(fromGbk(gbkText), fromGbk(gbkTitle));
    return 1;
}

} // namespace form
