// PicBtn: a button that shows a picture and takes its window shape from it.
// Every pixel of the transparent colour is cut out: it is not painted, and
// pointer input over it goes to whatever lies beneath.
#pragma once

#include "pictures/bitmap_view.h"
#include "pictures/colour.h"
#include "controls/control.h"
#include "pictures/shape.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <span>
#include <vector>

namespace form {

class PicBtn : public QWidget, public Control {
public:
    enum class State { Normal, Hover, Pressed };

    PicBtn(WindowId window, const ControlForm& form, QWidget* parent);

    QWidget* widget() override { return this; }
    std::optional<std::int64_t> readProperty(int index) override;
    bool writeProperty(int index, std::int64_t value) override;
    // The picture: the button keeps its own copy of the bytes and decodes
    // them; an empty or undecodable ByteSet leaves no picture.
    bool writeBytesProperty(int index, const ByteSet& bytes) override;
    bool routesPointer() const override { return true; }
    bool shapeContains(QPoint local) const override;
    PointerReply handlePointer(const PointerInput& input) override;

    // The visual state. With a single picture every state shows it, so the
    // state changes neither what is painted nor the shape.
    State state() const { return m_state; }
    // The pixels shown; null if no picture is set.
    BitmapView currentPicture() const { return m_picture.pixels; }
    // The same as a picture of its own, for painting and for looking at.
    QImage currentImage() const;
    // The shape: the whole rectangle when it is not cut out at all.
    bool hasFullShape() const { return m_fullShape; }
    const QRegion& shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The button's own copy of the bytes it was given, and their pixels. A
    // BMP is read where it lies in `bytes`: its rows already are the bitmap,
    // so decoding one is a header check rather than another copy. A JPEG is
    // decoded into `decoded`.
    struct Picture {
        std::vector<std::uint8_t> bytes;
        QImage decoded;
        BitmapView pixels;
    };

    void rebuildShape();
    void setShape(const std::vector<QRect>& opaque);
    void takeBmp(std::span<const std::uint8_t> file, const BitmapView& rows);
    void takeOtherPicture(std::span<const std::uint8_t> file);

    Picture m_picture;
    RowShape m_rowShape; // the shape of the rows held in m_picture.bytes
    Colour m_transparent;
    State m_state = State::Normal;
    bool m_fullShape = true;
    QRegion m_shape;
};

} // namespace form
