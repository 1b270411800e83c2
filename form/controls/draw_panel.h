// DrawPanel: a persistent drawing surface. Everything drawn goes into an
// image of the panel's client size and onto the screen at once; the panel
// paints itself by copying from that image, so hiding and showing it, or
// covering it, never loses a stroke.
#pragma once

#include "bytes/byte_set.h"
#include "pictures/colour.h"
#include "pictures/journaled_picture.h"
#include "controls/control.h"

#include <QImage>
#include <QWidget>

namespace form {

class DrawPanel : public QWidget, public Control {
public:
    DrawPanel(WindowId window, const ControlForm& form, QWidget* parent);

    QWidget* widget() override { return this; }
    std::optional<std::int64_t> readProperty(int index) override;
    bool writeProperty(int index, std::int64_t value) override;
    bool routesPointer() const override { return true; }
    PointerReply handlePointer(const PointerInput& input) override;

    // Copies `picture` 1:1 with its top-left corner at (left, top), clipped;
    // a picture not in the runtime's format draws nothing.
    void drawPicture(const QImage& picture, int left, int top);
    // The ellipse inscribed in the rectangle: outline with the pen, inside with the brush.
    void drawEllipse(int left, int top, int right, int bottom);

    // The persistent image, at the panel's current client size.
    const QImage& image();
    // The image as a BMP file, made by the image's snapshot journal, which
    // starts afresh with every new image (a new size, a new background).
    ByteSet snapshotFile();
    const SnapshotJournal& snapshotJournal() const { return m_image.journal(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startFreshImage();
    // Qt delivers resize events to hidden widgets only when they are shown,
    // so every use of the image first brings it to the current size.
    void syncImageSize();
    QSize clientSize() const;

    JournaledPicture m_image;
    Colour m_background;
    Colour m_pen;
    Colour m_brush;
};

} // namespace form
