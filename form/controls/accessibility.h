// What assistive technology (a screen reader, over AT-SPI on Linux) learns
// about a window's controls: each one's name, description and role.
#pragma once

#include "controls/form_definition.h"

#include <QAccessible>

class QWidget;

namespace form {

// Names and describes a control's widget from its form. A control without
// an accessible name of its own is announced by its caption.
void describeForAssistiveTechnology(QWidget& widget, const ControlForm& form);

// The role a kind is announced with; NoRole leaves it to Qt. Qt knows the
// push button by its class, but the window and the runtime's own controls
// are plain QWidgets to it (a mere client area), so they say here what they are.
QAccessible::Role accessibleRole(Kind kind);

// Registers the factory that gives the runtime's own widgets their roles.
// Once per process; later calls do nothing.
void installAccessibleFactory();

} // namespace form
