// A window built from its form: fixed outer size, centred on the primary
// screen when it first shows, a background picture stretched over the client
// area, and its controls in form order (the first on top).
#pragma once

#include "bytes/byte_set.h"
#include "controls/control.h"
#include "controls/form_definition.h"
#include "pictures/scale.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace form {

class Window : public QWidget, public Control {
public:
    Window(const WindowForm& form, ByteSet backgroundPicture);
    ~Window() override;

    QWidget* widget() override { return this; }
    // Left, top, width and height are those of the outer (frame) rectangle.
    std::optional<std::int64_t> readProperty(int index) override;

    const std::vector<Control*>& controls() const { return m_controls; }
    // Told first thing when the window goes, while its controls still exist.
    void setClosingListener(std::function<void(Window&)> listener) { m_closing = std::move(listener); }
    // The topmost visible control whose shape holds the point; null when the
    // point is on the window itself.
    Control* controlAt(QPoint windowPos) const;
    bool escapeCloses() const { return m_form.escapeCloses; }
    // The visible, enabled tab-stop control that comes first.
    void focusFirstTabStop();

    // The outer size the form asks for, and the position that centres it on
    // a screen's whole rectangle (a screen need not start at 0,0).
    QSize outerSize() const { return {m_form.geometry.width, m_form.geometry.height}; }
    static QPoint centredPosition(QRect screen, QSize outer);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sizes the client area so that client plus frame is the form's outer
    // size; the frame is known only once the window system has mapped it.
    // Until the window first shows it is centred anew; after that a new
    // frame (another theme or scale) leaves its outer corner where it is,
    // wherever the user may have put it.
    void fitFrame();
    void centreOnPrimaryScreen();
    QSize clientSizeInFrame() const;
    // Puts the window back when a window manager maximised it anyway.
    void refuseToGrow(Qt::WindowState state);
    void followGrowth();
    void stopGrowing();
    // The background picture stretched over the client area; null if none.
    const QImage* background();

    const WindowForm& m_form;
    std::vector<Control*> m_controls; // owned by Qt's parent-child tree
    ByteSet m_backgroundBytes;
    std::optional<QImage> m_background;
    QImage m_stretched;
    Stretch m_stretch = Stretch::Averaging;
    bool m_backgroundDecoded = false;
    std::function<void(Window&)> m_closing;
    bool m_growing = false; // maximised against its will, on its way back
    bool m_grown = false;   // and the compositor has made it bigger
    bool m_shown = false;   // it has been on the screen: its place is the user's
    std::optional<QPoint> m_outerCorner; // where it last stood in a fitting frame
};

} // namespace form
