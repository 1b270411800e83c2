/*
 * Keeps everything drawn on the panel in a journaled image at the panel's client size. Drawing
 * calls change that image and repaint only the rectangle the change returns. Painting copies from
 * the image. The image is brought to the current size lazily, by syncImageSize before each use. A
 * new background colour starts a fresh image and, with it, a fresh journal.
 */
#include "controls/draw_panel.h"

#include "controls/region_painting.h"
#include "controls/system_colour.h"
#include "pictures/bmp_codec.h"
#include "pictures/ellipse.h"
#include "pictures/picture.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace form {

namespace {

// blit copies raw rows with memcpy, so both images must use this many bytes per pixel.
constexpr std::size_t pixelBytes = 4;

// Copies the overlap of `source` placed at `at` into `target`; both in the
// runtime's picture format. Returns the changed rectangle.
QRect blit(QImage& target, const QImage& source, QPoint at)
{
    // For a 10x10 source at (-3, 2) in a 100x100 target, the area is x 0 to 6, y 2 to 11, and each
    // row starts at source column 3.
    const QRect area = QRect(at, source.size()).intersected(target.rect());
    if (area.isEmpty())
        return {};
    const std::size_t rowBytes = std::size_t(area.width()) * pixelBytes;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* from = source.constScanLine(y - at.y()) + pixelBytes * std::size_t(area.left() - at.x());
        std::memcpy(target.scanLine(y) + pixelBytes * std::size_t(area.left()), from, rowBytes);
    }
    return area;
}

} // namespace

DrawPanel::DrawPanel(WindowId window, const ControlForm& form, QWidget* parent)
    : QWidget(parent)
    , Control(window, form.unitId, Kind::DrawPanel)
    // Made again at the client size once the geometry is set.
    , m_image({1, 1}, backgroundQColor(form.background))
    , m_background(form.background)
    , m_pen(form.penColour)
    , m_brush(form.brushColour)
{
    // The paint copies the whole region from the image, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The geometry is set before startFreshImage so the first real image has the form's client
    // size.
    setGeometry(form.geometry.left, form.geometry.top, form.geometry.width, form.geometry.height);
    startFreshImage();
}

QSize DrawPanel::clientSize() const
{
    // Clamped to 1 so a panel of width or height 0 still has a valid 1-pixel image.
    return {std::max(width(), 1), std::max(height(), 1)};
}

void DrawPanel::startFreshImage()
{
    m_image = JournaledPicture(clientSize(), backgroundQColor(m_background));
    update();
}

std::optional<std::int64_t> DrawPanel::readProperty(int index)
{
    switch (index) {
    case property::canvasBackground:
        return m_background;
    case property::penColour:
        return m_pen;
    case property::brushColour:
        return m_brush;
    default:
        return Control::readProperty(index);
    }
}

bool DrawPanel::writeProperty(int index, std::int64_t value)
{
    const auto colour = Colour(value);
    switch (index) {
    case property::canvasBackground:
        // Writing the same colour again keeps the drawing. A different colour wipes everything
        // drawn so far.
        if (colour != m_background) {
            m_background = colour;
            startFreshImage();
        }
        return true;
    case property::penColour:
        m_pen = colour;
        return true;
    case property::brushColour:
        m_brush = colour;
        return true;
    default:
        return Control::writeProperty(index, value);
    }
}

PointerReply DrawPanel::handlePointer(const PointerInput& input)
{
    // The panel holds the capture for the length of a press, so the release
    // reaches it wherever it happens and no stroke is left running.
    switch (input.type) {
    case PointerInput::Type::Press:
    case PointerInput::Type::DoublePress:
        return {PointerReply::Capture::Take};
    case PointerInput::Type::Release:
    case PointerInput::Type::LostRelease:
        return {PointerReply::Capture::Release};
    case PointerInput::Type::Move:
    case PointerInput::Type::HoverLost:
        break;
    }
    // Moves and a lost hover leave the capture as it is.
    return {};
}

void DrawPanel::drawPicture(const QImage& picture, int left, int top)
{
    // The runtime decodes every picture into its own format.
    if (picture.isNull() || picture.format() != pictureFormat)
        return;
    syncImageSize();
    // A picture placed wholly outside changes nothing. blit then returns an empty rectangle, and
    // nothing is repainted.
    update(m_image.change([&](QImage& image) { return blit(image, picture, {left, top}); }));
}

void DrawPanel::drawEllipse(int left, int top, int right, int bottom)
{
    syncImageSize();
    update(m_image.change(
        [&](QImage& image) { return paintEllipse(image, left, top, right, bottom, {m_pen, m_brush}); }));
}

void DrawPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintPictureInRegion(painter, event->region(), m_image.picture());
}

void DrawPanel::resizeEvent(QResizeEvent*)
{
    syncImageSize();
}

const QImage& DrawPanel::image()
{
    syncImageSize();
    return m_image.picture();
}

ByteSet DrawPanel::snapshotFile()
{
    syncImageSize();
    return m_image.snapshotFile();
}

void DrawPanel::syncImageSize()
{
    // With an unchanged size the image, and so its journal, are kept.
    if (clientSize() == m_image.picture().size())
        return;
    // Keep what overlaps, fill the rest with the background.
    JournaledPicture resized(clientSize(), backgroundQColor(m_background));
    // Going from 200x100 to 150x120 keeps the top-left 150x100 and fills rows 100 to 119 with the
    // background.
    resized.change([&](QImage& image) { return blit(image, m_image.picture(), {0, 0}); });
    m_image = std::move(resized);
}

} // namespace form
