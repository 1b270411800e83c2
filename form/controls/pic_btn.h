// PicBtn: a button that shows a picture and takes its window shape from it.
// Every pixel of the transparent colour is cut out: it is not painted, and
// pointer input over it goes to whatever lies beneath.
#pragma once

#include "pictures/bitmap_view.h"
#include "pictures/colour.h"
#include "controls/control.h"
#include "pictures/shape.h"
#include "pictures/snapshot_journal.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <span>
#include <vector>

namespace form {

class PicBtn : public QWidget, public Control {
public:
    PicBtn(WindowId window, const ControlForm& form, QWidget* parent);

    QWidget* widget() override { return this; }
    std::optional<std::int64_t> readProperty(int index) override;
    bool writeProperty(int index, std::int64_t value) override;
    // The picture: the button keeps its own copy of the bytes and decodes
    // them; an empty or undecodable ByteSet leaves no picture. When the
    // snapshot journal `source` made both these bytes and the copy's, only
    // the rows it says may differ are compared, copied and scanned.
    bool writeBytesProperty(int index, const ByteSet& bytes, const SnapshotJournal* source) override;
    bool routesPointer() const override { return true; }
    void setVisible(bool visible) override;
    bool shapeContains(QPoint local) const override;
    PointerReply handlePointer(const PointerInput& input) override;

    // The pixels shown; null if no picture is set.
    BitmapView currentPicture() const { return m_picture.pixels; }
    // The shape: the whole rectangle when it is not cut out at all.
    bool hasFullShape() const { return m_fullShape; }
    const QRegion& shape() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The button's own copy of what it was given, and its pixels. The rows of
    // a BMP cut out by a transparent colour are held by the row shape, which
    // brings them up to date row by row; other BMPs are read where they lie
    // in `bytes`. A JPEG is decoded, and kept as BMP rows in `decoded`.
    struct Picture {
        std::vector<std::uint8_t> bytes;
        QImage decoded;
        BitmapView pixels;
    };

    void rebuildShape();
    void setShape(const std::vector<QRect>& opaque);
    // The row shape changed. A hidden button, as during a stroke, leaves its
    // region and mask to be made when they are asked for or it is shown
    // again; a button that is not hidden always has its mask.
    void rowShapeChanged();
    void applyMask();
    void refreshPainted();
    void takeBmp(std::span<const std::uint8_t> file, const BitmapView& rows, const std::vector<int>* rowsThatMayDiffer);
    void takeOtherPicture(std::span<const std::uint8_t> file);

    Picture m_picture;
    // The picture in the painted format, made from its rows outside painting
    // so that painting is a plain copy; while hidden it may lag behind.
    QImage m_painted;
    bool m_paintedStale = false;
    RowShape m_rowShape; // with a transparent colour: the copy of the rows, and its shape
    // The stamp of the snapshot those rows are a copy of, if a journal made it.
    std::optional<SnapshotJournal::Stamp> m_copyStamp;
    std::vector<int> m_rowsToCheck;
    Colour m_transparent;
    bool m_fullShape = true;
    mutable QRegion m_shape;
    mutable bool m_regionStale = false; // m_shape lags behind m_rowShape
    bool m_maskStale = false;           // the widget's mask lags behind the shape
};

} // namespace form
