// The yardstick for the real-stroke measurement: what a plain Qt scribble
// program does with the same window and the same pointer moves. One black
// 20 px disc goes into a persistent image for each move while the left button
// is held, only the disc's rectangle is repainted, and painting copies the
// dirty rectangle from the image. On each release it prints how many discs
// the stroke stamped, so the measurement can tell whether moves were merged.
#include "assets/constant_pool.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class ScribbleArea : public QWidget {
public:
    ScribbleArea()
    {
        setWindowTitle(QStringLiteral("Scribble reference"));
        setFixedSize(354, 692);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_image = QImage(size(), QImage::Format_RGB32);
        // Something other than black to draw on, as a cover would be.
        QPainter painter(&m_image);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(40, 60, 120));
        gradient.setColorAt(1, QColor(230, 160, 80));
        painter.fillRect(m_image.rect(), gradient);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_drawing = true;
            m_discs = 0;
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_drawing)
            return;
        const QPoint at = event->position().toPoint();
        const QRect disc(at - QPoint(radius, radius), QSize(2 * radius, 2 * radius));
        QPainter painter(&m_image);
        // The brush alone fills the 20 x 20 square's inscribed disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(disc);
        update(disc.adjusted(-1, -1, 1, 1));
        ++m_discs;
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_drawing)
            return;
        m_drawing = false;
        std::printf("discs %ld\n", m_discs);
        std::fflush(stdout);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), m_image, event->rect());
    }

private:
    // The program's own disc radius, from its constant pool.
    const int radius = int(assets::discRadius());
    QImage m_image;
    bool m_drawing = false;
    long m_discs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ScribbleArea area;
    area.move(50, 50);
    area.show();
    return application.exec();
}
