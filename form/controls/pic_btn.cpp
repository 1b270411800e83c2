#include "controls/pic_btn.h"

#include "controls/region_painting.h"
#include "pictures/bmp_codec.h"
#include "bytes/allocation_failure.h"
#include "pictures/picture.h"
#include "pictures/pixel_rows.h"
#include "pictures/shape.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace form {

namespace {

// A region that holds no pixel of the button. QWidget treats an empty mask as
// "no mask", so an all-transparent picture is cut out with this instead.
const QRegion nothingOfTheButton(-1, -1, 1, 1);

} // namespace

PicBtn::PicBtn(WindowId window, const ControlForm& form, QWidget* parent)
    : QWidget(parent), Control(window, form.unitId, Kind::PicBtn), m_transparent(form.transparentColour)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(form.geometry.left, form.geometry.top, form.geometry.width, form.geometry.height);
}

std::optional<std::int64_t> PicBtn::readProperty(int index)
{
    if (index == property::transparentColour)
        return m_transparent;
    return Control::readProperty(index);
}

bool PicBtn::writeProperty(int index, std::int64_t value)
{
    if (index == property::transparentColour) {
        if (Colour(value) != m_transparent) {
            m_transparent = Colour(value);
            rebuildShape();
        }
        return true;
    }
    return Control::writeProperty(index, value);
}

bool PicBtn::writeBytesProperty(int index, const ByteSet& bytes, const SnapshotJournal* source)
{
    if (index != property::normalPicture)
        return false;
    const std::span<const std::uint8_t> data = bytes.data();
    m_picture.decoded = QImage();
    m_picture.pixels = {};
    // The journal that made both these bytes and the copy's knows in which
    // rows they may differ.
    const std::optional<SnapshotJournal::Stamp> stamp = source ? source->stampOf(bytes) : std::nullopt;
    const bool rowsKnown = stamp && m_copyStamp && source->rowsThatMayDiffer(*m_copyStamp, *stamp, m_rowsToCheck);
    m_copyStamp = stamp;
    if (const std::optional<BitmapView> rows = bmpPixels(data))
        takeBmp(data, *rows, rowsKnown ? &m_rowsToCheck : nullptr);
    else
        takeOtherPicture(data);
    // A hidden button, as during a stroke, leaves this to when it is shown.
    m_paintedStale = true;
    if (!isHidden())
        refreshPainted();
    update();
    return true;
}

void PicBtn::takeBmp(std::span<const std::uint8_t> file, const BitmapView& rows,
                     const std::vector<int>* rowsThatMayDiffer)
{
    // With a transparent colour the row shape holds the copy of the rows:
    // only the rows that differ from it are copied and scanned again, and an
    // unchanged shape keeps its region.
    if (m_transparent != defaultColour) {
        m_picture.bytes.clear();
        const bool changed = rowsThatMayDiffer
            ? m_rowShape.updateRows(rows, m_transparent, *rowsThatMayDiffer)
            : m_rowShape.update(rows, m_transparent);
        m_picture.pixels = m_rowShape.copy();
        if (changed || m_fullShape)
            rowShapeChanged();
        return;
    }
    m_copyStamp.reset();
    m_rowShape.clear();
    resizeOrFail(m_picture.bytes, file.size());
    std::copy(file.begin(), file.end(), m_picture.bytes.begin());
    m_picture.pixels = {m_picture.bytes.data() + (rows.top - file.data()), rows.stride, rows.width, rows.height};
    rebuildShape();
}

void PicBtn::takeOtherPicture(std::span<const std::uint8_t> file)
{
    m_copyStamp.reset();
    m_rowShape.clear();
    if (std::optional<QImage> decoded = decodePicture(file)) {
        resizeOrFail(m_picture.bytes, file.size());
        std::copy(file.begin(), file.end(), m_picture.bytes.begin());
        // The button scans and paints BMP rows, whatever it was given.
        m_picture.decoded = bgrRowsOf(*decoded);
        m_picture.pixels = BitmapView::of(m_picture.decoded);
    } else {
        m_picture.bytes.clear();
    }
    rebuildShape();
}

void PicBtn::rebuildShape()
{
    if (m_transparent == defaultColour || m_picture.pixels.isNull()) {
        m_fullShape = true;
        m_shape = QRegion();
        m_regionStale = false;
        m_maskStale = false;
        clearMask();
        return;
    }
    setShape(opaqueRects(m_picture.pixels, m_transparent));
}

void PicBtn::setShape(const std::vector<QRect>& opaque)
{
    m_fullShape = false;
    m_shape = regionFromBands(opaque);
    m_regionStale = false;
    applyMask();
}

void PicBtn::rowShapeChanged()
{
    m_fullShape = false;
    m_regionStale = true;
    m_maskStale = true;
    if (!isHidden())
        applyMask();
}

void PicBtn::applyMask()
{
    const QRegion& region = shape();
    setMask(region.isEmpty() ? nothingOfTheButton : region);
    m_maskStale = false;
}

const QRegion& PicBtn::shape() const
{
    if (m_regionStale) {
        m_shape = regionFromBands(m_rowShape.rects());
        m_regionStale = false;
    }
    return m_shape;
}

bool PicBtn::shapeContains(QPoint local) const
{
    if (!rect().contains(local))
        return false;
    return m_fullShape || shape().contains(local);
}

PointerReply PicBtn::handlePointer(const PointerInput& input)
{
    // Only the normal picture is ever set, and every visual state shows it:
    // the state would change neither what is painted nor the shape, so the
    // button follows the pointer through its capture alone.
    switch (input.type) {
    case PointerInput::Type::Press:
    case PointerInput::Type::DoublePress:
        // Visibility is not tested: a handler may just have hidden the
        // button, and the rest of the stroke must still come here.
        if (!isEnabled())
            break;
        return {PointerReply::Capture::Take};
    case PointerInput::Type::Move:
        if (input.underPointer)
            return {PointerReply::Capture::Take};
        if (!input.leftDown)
            return {PointerReply::Capture::Release};
        break;
    case PointerInput::Type::Release:
        return {PointerReply::Capture::Release, rect().contains(input.local)};
    case PointerInput::Type::LostRelease:
        // The button went up elsewhere: no click, just the end of the press.
    case PointerInput::Type::HoverLost:
        return {PointerReply::Capture::Release};
    }
    return {};
}

void PicBtn::setVisible(bool visible)
{
    // The mask and the painted picture are in place before Qt lays out or
    // paints anything of the button.
    if (visible && m_maskStale)
        applyMask();
    if (visible && m_paintedStale)
        refreshPainted();
    QWidget::setVisible(visible);
}

void PicBtn::refreshPainted()
{
    m_paintedStale = false;
    const BitmapView& pixels = m_picture.pixels;
    if (pixels.isNull()) {
        m_painted = QImage();
        return;
    }
    if (m_painted.size() != QSize(pixels.width, pixels.height))
        m_painted = allocatePicture({pixels.width, pixels.height});
    for (int y = 0; y < pixels.height; ++y)
        bgrToPictureRow(pixels.row(y), reinterpret_cast<std::uint32_t*>(m_painted.scanLine(y)), pixels.width);
}

void PicBtn::paintEvent(QPaintEvent* event)
{
    // Only a button painted while it is hidden (rendered into a picture)
    // can find its painted picture behind the one it holds.
    if (m_paintedStale)
        refreshPainted();
    QPainter painter(this);
    // Black wherever the picture does not reach.
    const QRect pictureRect = m_painted.rect();
    for (const QRect& rect : event->region().subtracted(pictureRect))
        painter.fillRect(rect, Qt::black);
    paintPictureInRegion(painter, event->region().intersected(pictureRect), m_painted);
}

} // namespace form
