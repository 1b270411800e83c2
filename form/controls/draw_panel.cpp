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

constexpr std::size_t pixelBytes = 4;

// Copies the overlap of `source` placed at `at` into `target`; both in the
// runtime's picture format. Returns the changed rectangle.
QRect blit(QImage& target, const QImage& source, QPoint at)
{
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
    , m_background(form.background)
    , m_pen(form.penColour)
    , m_brush(form.brushColour)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(form.geometry.left, form.geometry.top, form.geometry.width, form.geometry.height);
    startFreshImage();
}

void DrawPanel::startFreshImage()
{
    QImage fresh = allocatePicture({std::max(width(), 1), std::max(height(), 1)});
    fresh.fill(backgroundQColor(m_background));
    replaceImage(std::move(fresh));
    update();
}

void DrawPanel::replaceImage(QImage image)
{
    m_image = std::move(image);
    m_journal = std::make_shared<SnapshotJournal>(m_image.height());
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
    return {};
}

void DrawPanel::drawPicture(const QImage& picture, int left, int top)
{
    // The runtime decodes every picture into its own format.
    if (picture.isNull() || picture.format() != pictureFormat)
        return;
    syncImageSize();
    const QRect changed = blit(m_image, picture, {left, top});
    m_journal->changed(changed.top(), changed.bottom());
    update(changed);
}

void DrawPanel::drawEllipse(int left, int top, int right, int bottom)
{
    syncImageSize();
    const QRect changed = paintEllipse(m_image, left, top, right, bottom, {m_pen, m_brush});
    if (!changed.isEmpty())
        m_journal->changed(changed.top(), changed.bottom());
    update(changed);
}

void DrawPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintPictureInRegion(painter, event->region(), m_image);
}

void DrawPanel::resizeEvent(QResizeEvent*)
{
    syncImageSize();
}

const QImage& DrawPanel::image()
{
    syncImageSize();
    return m_image;
}

ByteSet DrawPanel::snapshotFile()
{
    syncImageSize();
    return m_journal->file(m_image);
}

void DrawPanel::syncImageSize()
{
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (size == m_image.size())
        return;
    // Keep what overlaps, fill the rest with the background.
    QImage resized = allocatePicture(size);
    resized.fill(backgroundQColor(m_background));
    blit(resized, m_image, {0, 0});
    replaceImage(std::move(resized));
}

} // namespace form
