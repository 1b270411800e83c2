#include "controls/push_button.h"

namespace form {

PushButton::PushButton(WindowId window, const ControlForm& form, QWidget* parent)
    : QPushButton(QString::fromUtf8(form.caption.data(), qsizetype(form.caption.size())), parent)
    , Control(window, form.unitId, Kind::Button)
{
    setGeometry(form.geometry.left, form.geometry.top, form.geometry.width, form.geometry.height);
    // Not a default button: Enter does nothing, only Space and the pointer click it.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(form.tabStop ? Qt::StrongFocus : Qt::NoFocus);
    QObject::connect(this, &QPushButton::clicked, [this] { report(event::click); });
}

PointerReply PushButton::handlePointer(const PointerInput& input)
{
    // No click: the button just comes back up.
    if (input.type == PointerInput::Type::LostRelease)
        setDown(false);
    return {};
}

} // namespace form
