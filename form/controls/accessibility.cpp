#include "controls/accessibility.h"

#include "controls/control.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace form {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Asked for every object a screen reader reaches, once per class in its
// ancestry; answers only for the runtime's own widgets and leaves the rest
// (the push button, message boxes) to Qt.
QAccessibleInterface* controlInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // A widget half torn down is no longer its Control: the cast gives null.
    auto* control = dynamic_cast<Control*>(widget);
    if (!control)
        return nullptr;
    const QAccessible::Role role = accessibleRole(control->kind());
    if (role == QAccessible::NoRole)
        return nullptr;
    // Name and description come from the widget, set by describeForAssistiveTechnology.
    return new QAccessibleWidget(widget, role);
}

} // namespace

void describeForAssistiveTechnology(QWidget& widget, const ControlForm& form)
{
    const std::string_view name = form.accessibleName.empty() ? form.caption : form.accessibleName;
    widget.setAccessibleName(fromUtf8(name));
    widget.setAccessibleDescription(fromUtf8(form.accessibleDescription));
}

QAccessible::Role accessibleRole(Kind kind)
{
    switch (kind) {
    case Kind::Window:
        return QAccessible::Window;
    case Kind::HyperLinker:
        return QAccessible::Link;
    case Kind::DrawPanel:
    case Kind::PicBtn:
        return QAccessible::Graphic;
    case Kind::Button:
    case Kind::Timer:
        break;
    }
    return QAccessible::NoRole;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&controlInterface);
        return true;
    }();
    (void)installed;
}

} // namespace form
