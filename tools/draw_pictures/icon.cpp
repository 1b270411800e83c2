#include "icon.h"

#include "palette.h"

#include <QColorSpace>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Everything is drawn on a 512-unit square and scaled down. The eyes sit at
// multiples of 32 units plus 16, the centres of the 16 px icon's pixels, so
// the smallest size keeps them sharp.
constexpr qreal kDesign = 512;
constexpr qreal kMid = kDesign / 2;
constexpr QPointF kHeadCentre(kMid, 304);
constexpr qreal kHeadRadiusX = 200;
constexpr qreal kHeadRadiusY = 166;
constexpr qreal kEyeOffsetX = 80;
constexpr qreal kEyeY = 304;

// The eye colours of the awake cat in the hidden picture.
const QColor kIris(0x8C, 0xD0, 0x5A);
const QColor kPupil(0x2A, 0x1C, 0x22);

// What is worth drawing at a size: each detail has to be at least about a
// pixel wide to be more than noise.
struct Detail {
    bool innerEars;
    bool stripes;
    bool iris;       // green eyes with a pupil; below this, dark ovals
    bool highlights;
    bool mouth;
    bool cheeks;     // fluffy cheeks, cheek stripes and blush
    bool whiskers;
};

Detail detailFor(int size)
{
    return {size >= 24, size >= 24, size >= 32, size >= 32, size >= 32, size >= 48, size >= 128};
}

QPainterPath mirrored(const QPainterPath &path)
{
    return QTransform(-1, 0, 0, 1, kDesign, 0).map(path);
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

QPainterPath headPath(const Detail &detail)
{
    QPainterPath head;
    head.addEllipse(kHeadCentre, kHeadRadiusX, kHeadRadiusY);
    // Ears: broad triangles whose bases sink into the head.
    const QPainterPath leftEar = triangle({84, 250}, {92, 40}, {236, 150});
    head = head.united(leftEar).united(mirrored(leftEar));
    if (detail.cheeks) {
        // Fluffy cheeks: a zigzag of tufts below the widest point.
        QPainterPath tufts;
        tufts.moveTo(76, 300);
        tufts.lineTo(30, 352);
        tufts.lineTo(82, 360);
        tufts.lineTo(52, 404);
        tufts.lineTo(130, 420);
        tufts.lineTo(150, 360);
        tufts.closeSubpath();
        head = head.united(tufts).united(mirrored(tufts));
    }
    return head.simplified();
}

void drawStripes(QPainter &painter, const Palette &palette, const QPainterPath &head, const Detail &detail)
{
    painter.save();
    painter.setClipPath(head);
    painter.setPen(QPen(palette.catStripe, 26, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kMid, 130), QPointF(kMid, 206));
    painter.drawLine(QPointF(196, 146), QPointF(210, 206));
    painter.drawLine(QPointF(316, 146), QPointF(302, 206));
    if (detail.cheeks) {
        painter.setPen(QPen(palette.catStripe, 18, Qt::SolidLine, Qt::RoundCap));
        for (const QLineF &line : {QLineF(40, 290, 96, 300), QLineF(44, 330, 98, 332)}) {
            painter.drawLine(line);
            painter.drawLine(QLineF(kDesign - line.x1(), line.y1(), kDesign - line.x2(), line.y2()));
        }
    }
    painter.restore();
}

void drawEyes(QPainter &painter, const Detail &detail, qreal outlineWidth)
{
    for (qreal side : {-1.0, 1.0}) {
        const QPointF eye(kMid + side * kEyeOffsetX, kEyeY);
        if (!detail.iris) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kPupil);
            painter.drawEllipse(eye, 40, 52);
            continue;
        }
        painter.setPen(QPen(kPupil, outlineWidth * 0.8));
        painter.setBrush(kIris);
        painter.drawEllipse(eye, 44, 52);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPupil);
        painter.drawEllipse(eye + QPointF(0, 2), 22, 44);
        if (detail.highlights) {
            painter.setBrush(Qt::white);
            painter.drawEllipse(eye + QPointF(14, -20), 12, 12);
        }
    }
}

void drawMuzzle(QPainter &painter, const Palette &palette, const Detail &detail, qreal outlineWidth)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.catCream);
    painter.drawEllipse(QPointF(kMid - 34, 396), 48, 38);
    painter.drawEllipse(QPointF(kMid + 34, 396), 48, 38);
    painter.drawEllipse(QPointF(kMid, 426), 36, 24);
    if (detail.cheeks) {
        painter.setBrush(palette.catBlush);
        painter.drawEllipse(QPointF(kMid - 124, 384), 30, 16);
        painter.drawEllipse(QPointF(kMid + 124, 384), 30, 16);
    }
    if (detail.mouth) {
        QPainterPath mouth;
        mouth.moveTo(kMid - 40, 404);
        mouth.quadTo(kMid - 18, 426, kMid, 398);
        mouth.quadTo(kMid + 18, 426, kMid + 40, 404);
        painter.setPen(QPen(palette.catOutline, outlineWidth * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mouth);
    }
    painter.setPen(QPen(palette.catOutline, outlineWidth * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(palette.catNose);
    painter.drawPath(triangle({kMid - 28, 362}, {kMid + 28, 362}, {kMid, 396}));
}

void drawWhiskers(QPainter &painter, const Palette &palette)
{
    // Light whiskers edged in the outline colour: they reach past the head,
    // and have to show on light panels and dark ones alike.
    for (const QPen &pen : {QPen(palette.catOutline, 12, Qt::SolidLine, Qt::RoundCap),
                            QPen(palette.catCream, 5, Qt::SolidLine, Qt::RoundCap)}) {
        painter.setPen(pen);
        for (int i = 0; i < 3; ++i) {
            const QLineF left(kMid - 70, 390 + i * 12, 24, 352 + i * 34);
            painter.drawLine(left);
            painter.drawLine(QLineF(kDesign - left.x1(), left.y1(), kDesign - left.x2(), left.y2()));
        }
    }
}

}  // namespace

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    image.fill(Qt::transparent);
    const Palette &palette = paletteFor(Variant::Hidden);
    const Detail detail = detailFor(size);
    // Never thinner than one pixel of the target size, or the outline fades.
    const qreal outlineWidth = std::max<qreal>(14, kDesign / size);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kDesign, size / kDesign);

    const QPainterPath head = headPath(detail);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.catFur);
    painter.drawPath(head);
    if (detail.innerEars) {
        const QPainterPath innerEar = triangle({116, 214}, {114, 96}, {204, 160});
        painter.setBrush(palette.catInnerEar);
        painter.drawPath(innerEar);
        painter.drawPath(mirrored(innerEar));
    }
    if (detail.stripes)
        drawStripes(painter, palette, head, detail);
    drawMuzzle(painter, palette, detail, outlineWidth);
    drawEyes(painter, detail, outlineWidth);
    // The outline goes on last, over the stripes' clipped ends.
    painter.setPen(QPen(palette.catOutline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(head);
    if (detail.whiskers)
        drawWhiskers(painter, palette);
    painter.end();
    return image;
}
