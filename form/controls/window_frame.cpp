#include "controls/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace form {

#ifdef Q_OS_WIN

// Qt 6.4 takes the width of Windows 10's invisible resize borders away from
// the frame of every framed window, also from a fixed dialog frame, which
// has none: its frame and its placing are off by that much. Windows' own
// window rectangle is the outer rectangle, as Windows programs know it.

namespace {

struct NativeFrame {
    RECT outer;  // device pixels, on the screen
    RECT client; // the same
};

// Only Qt's windows platform makes windows of the system's (the offscreen
// one of the tests makes none).
std::optional<NativeFrame> nativeFrame(const QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return std::nullopt;
    const auto hwnd = reinterpret_cast<HWND>(window.internalWinId());
    NativeFrame frame {};
    POINT origin {0, 0};
    if (!hwnd || !GetWindowRect(hwnd, &frame.outer) || !GetClientRect(hwnd, &frame.client)
        || !ClientToScreen(hwnd, &origin))
        return std::nullopt;
    OffsetRect(&frame.client, origin.x, origin.y);
    return frame;
}

// A length, in logical pixels.
int logical(const QWidget& window, LONG devicePixels)
{
    return qRound(devicePixels / window.devicePixelRatioF());
}

// A point on the screen, in logical pixels. Qt keeps each screen's origin as
// it is and scales only from there, so a screen that does not start at 0,0
// needs its origin taken out first.
QPoint logicalPoint(const QWidget& window, LONG x, LONG y)
{
    const QScreen* screen = window.screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    return origin + QPoint(logical(window, x - origin.x()), logical(window, y - origin.y()));
}

} // namespace

QMargins frameWidths(const QWidget& window)
{
    const auto frame = nativeFrame(window);
    if (!frame)
        return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    return {logical(window, frame->client.left - frame->outer.left), logical(window, frame->client.top - frame->outer.top),
            logical(window, frame->outer.right - frame->client.right),
            logical(window, frame->outer.bottom - frame->client.bottom)};
}

QSize clientSizeWithin(const QWidget& window, QSize outer)
{
    const auto frame = nativeFrame(window);
    if (!frame)
        return outer.shrunkBy(frameWidths(window));
    // In device pixels, where the frame lies: rounding each side of a scaled
    // frame to logical pixels on its own could be off by one on every side.
    // Qt sizes the client in whole logical pixels, so the client is the
    // largest that leaves the outer rectangle no larger than asked.
    const qreal ratio = window.devicePixelRatioF();
    const auto client = [&](int outerLength, LONG frameLength) {
        return int((qRound(outerLength * ratio) - frameLength) / ratio);
    };
    const LONG frameWidth = (frame->outer.right - frame->outer.left) - (frame->client.right - frame->client.left);
    const LONG frameHeight = (frame->outer.bottom - frame->outer.top) - (frame->client.bottom - frame->client.top);
    return {client(outer.width(), frameWidth), client(outer.height(), frameHeight)};
}

QRect outerRect(const QWidget& window)
{
    const auto frame = nativeFrame(window);
    if (!frame)
        return window.frameGeometry();
    return {logicalPoint(window, frame->outer.left, frame->outer.top),
            QSize(logical(window, frame->outer.right - frame->outer.left),
                  logical(window, frame->outer.bottom - frame->outer.top))};
}

void moveOuterTo(QWidget& window, QPoint topLeft)
{
    // Qt places a window's client area exactly: place that, inside the frame.
    if (!nativeFrame(window)) {
        window.move(topLeft);
        return;
    }
    const QMargins frame = frameWidths(window);
    window.setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window.size()));
}

#else

QMargins frameWidths(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

QSize clientSizeWithin(const QWidget& window, QSize outer)
{
    return outer.shrunkBy(frameWidths(window));
}

QRect outerRect(const QWidget& window)
{
    return window.frameGeometry();
}

void moveOuterTo(QWidget& window, QPoint topLeft)
{
    window.move(topLeft);
}

#endif

} // namespace form
