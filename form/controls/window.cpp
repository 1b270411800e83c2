#include "controls/window.h"

#include "controls/accessibility.h"
#include "controls/draw_panel.h"
#include "controls/hyper_linker.h"
#include "controls/pic_btn.h"
#include "controls/pointer_shape.h"
#include "controls/region_painting.h"
#include "controls/system_colour.h"
#include "pictures/picture.h"
#include "pictures/scale.h"
#include "controls/push_button.h"
#include "controls/timer_unit.h"
#include "controls/window_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace form {

namespace {

// The desktop's default GUI font is an 11-pixel sans serif; the CJK family
// comes first so that Chinese captions and Latin ones share one face.
constexpr const char* guiFontCjkFamily = "WenQuanYi Micro Hei";
constexpr int guiFontPixels = 11;

// A window manager that says maximised but never resizes is given this long
// before the window takes its fixed size back anyway.
constexpr int unresizedMaximiseWaitMs = 2000;

QFont defaultGuiFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QString::fromLatin1(guiFontCjkFamily), font.family()});
    font.setPixelSize(guiFontPixels);
    return font;
}

// A title bar with the system menu and the close box only. On Windows the
// frame is a fixed dialog frame, not a sizing one: a sizing frame would still
// offer Size in the system menu and a maximize box to a fixed-size window.
Qt::WindowFlags frameFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint;
#ifdef Q_OS_WIN
    flags |= Qt::MSWindowsFixedSizeDialogHint;
#endif
    return flags;
}

Control* createControl(WindowId window, const ControlForm& form, QWidget* parent)
{
    switch (form.kind) {
    case Kind::DrawPanel:
        return new DrawPanel(window, form, parent);
    case Kind::PicBtn:
        return new PicBtn(window, form, parent);
    case Kind::Button:
        return new PushButton(window, form, parent);
    case Kind::HyperLinker:
        return new HyperLinker(window, form, parent);
    case Kind::Timer:
        return new TimerUnit(window, form, parent);
    case Kind::Window:
        break;
    }
    return nullptr;
}

} // namespace

Window::Window(const WindowForm& form, ByteSet backgroundPicture)
    : QWidget(nullptr, frameFlags())
    , Control(form.windowId, form.unitId, Kind::Window)
    , m_form(form)
    , m_backgroundBytes(std::move(backgroundPicture))
{
    installAccessibleFactory();
    setAttribute(Qt::WA_DeleteOnClose);
    // Painting covers every pixel: there is no erase step.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QString::fromUtf8(form.title.data(), qsizetype(form.title.size())));
    setCursor(Qt::ArrowCursor);
    setFont(defaultGuiFont());
    setFixedSize(outerSize());
    centreOnPrimaryScreen();

    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        Control* control = createControl(form.windowId, form.controls[i], this);
        if (QWidget* w = control->widget()) {
            w->setVisible(form.controls[i].visible);
            w->setCursor(cursorShapeFor(form.controls[i].pointer));
            describeForAssistiveTechnology(*w, form.controls[i]);
        }
        m_controls.push_back(control);
    }
    // Later siblings paint on top in Qt; the form lists the topmost first.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        if (QWidget* w = (*it)->widget())
            w->raise();
    }

    create();
    fitFrame();
    QObject::connect(windowHandle(), &QWindow::windowStateChanged, this,
                     [this](Qt::WindowState state) { refuseToGrow(state); });
}

Window::~Window()
{
    // The listener still sees every control; then children go before the
    // QWidget part, whose teardown may send them events.
    if (m_closing)
        m_closing(*this);
    for (Control* control : m_controls)
        delete control;
    m_controls.clear();
}

QPoint Window::centredPosition(QRect screen, QSize outer)
{
    // Integer division truncates towards zero, also for a screen smaller than the window.
    return screen.topLeft() + QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

void Window::centreOnPrimaryScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        moveOuterTo(*this, centredPosition(screen->geometry(), outerSize()));
}

std::optional<std::int64_t> Window::readProperty(int index)
{
    const QRect outer = outerRect(*this);
    switch (index) {
    case property::left:
        return outer.x();
    case property::top:
        return outer.y();
    case property::width:
        return outer.width();
    case property::height:
        return outer.height();
    default:
        return Control::readProperty(index);
    }
}

Control* Window::controlAt(QPoint windowPos) const
{
    for (Control* control : m_controls) {
        QWidget* w = control->widget();
        if (!w || w->isHidden() || !w->geometry().contains(windowPos))
            continue;
        if (control->shapeContains(windowPos - w->pos()))
            return control;
    }
    return nullptr;
}

void Window::focusFirstTabStop()
{
    for (Control* control : m_controls) {
        QWidget* w = control->widget();
        if (w && !w->isHidden() && w->isEnabled() && w->focusPolicy() & Qt::TabFocus) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

bool Window::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (m_growing)
            followGrowth();
        fitFrame();
        break;
    case QEvent::Show:
        fitFrame();
        m_shown = true;
        break;
    case QEvent::Move:
        fitFrame();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Window::refuseToGrow(Qt::WindowState state)
{
    if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen) {
        // Some title bars offer maximise even to a fixed-size window (Qt's
        // own on Wayland), and a compositor that grants it insists that the
        // window take the new size: refusing it there is a protocol error
        // that ends the program. So the window may grow for a moment, and
        // asks to be put back. The fixed size returns only once the
        // compositor has given back the old size: fixing it earlier, while
        // the maximised state still holds, would be the same error.
        m_growing = true;
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowNoState); });
        QTimer::singleShot(unresizedMaximiseWaitMs, this, [this] {
            if (m_growing && !m_grown)
                stopGrowing();
        });
        return;
    }
}

void Window::followGrowth()
{
    if (size() != clientSizeInFrame())
        m_grown = true;
    else if (m_grown && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        stopGrowing();
}

void Window::stopGrowing()
{
    m_growing = false;
    m_grown = false;
    const QSize client = clientSizeInFrame();
    if (!client.isEmpty())
        setFixedSize(client);
}

QSize Window::clientSizeInFrame() const
{
    return clientSizeWithin(*this, outerSize());
}

void Window::fitFrame()
{
    if (!windowHandle() || m_growing)
        return;
    const QSize client = clientSizeInFrame();
    if (client.isEmpty())
        return;
    if (client == size()) {
        // Where the user has it: by the time a new frame is reported, the
        // window manager has already laid it out around the client.
        if (m_shown)
            m_outerCorner = outerRect(*this).topLeft();
        return;
    }
    setFixedSize(client);
    if (m_outerCorner)
        moveOuterTo(*this, *m_outerCorner);
    else
        centreOnPrimaryScreen();
}

const QImage* Window::background()
{
    // Decoded on first paint, as a window decodes its picture when it needs it.
    if (!m_backgroundDecoded) {
        m_backgroundDecoded = true;
        m_background = decodePicture(m_backgroundBytes.data());
    }
    if (!m_background)
        return nullptr;
    // Stretched once for each size the client area takes, to its device
    // pixels, so that painting is a 1:1 copy. Averaging (halftone) needs
    // more than 16 bits per pixel to show; below that the nearest pixel is taken.
    const qreal ratio = devicePixelRatio();
    const QSize devicePixels = (QSizeF(size()) * ratio).toSize();
    const Stretch stretch = depth() > 16 ? Stretch::Averaging : Stretch::Nearest;
    if (m_stretched.size() != devicePixels || m_stretched.devicePixelRatio() != ratio || m_stretch != stretch) {
        m_stretched = stretchPicture(*m_background, devicePixels, stretch);
        m_stretched.setDevicePixelRatio(ratio);
        m_stretch = stretch;
    }
    return m_stretched.isNull() ? nullptr : &m_stretched;
}

void Window::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (const QImage* picture = background())
        paintPictureInRegion(painter, event->region(), *picture);
    else
        painter.fillRect(rect(), backgroundQColor(m_form.background));
}

} // namespace form
