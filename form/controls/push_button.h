// Button: a native push button. A click (press and release inside it, or
// Space while it has the focus) raises the click event at once.
#pragma once

#include "controls/control.h"

#include <QPushButton>

namespace form {

class PushButton : public QPushButton, public Control {
public:
    PushButton(WindowId window, const ControlForm& form, QWidget* parent);
    QWidget* widget() override { return this; }
    // The toolkit handles the button's pointer input; the runtime only tells
    // it when its press ended where it never heard of the release.
    PointerReply handlePointer(const PointerInput& input) override;
};

} // namespace form
