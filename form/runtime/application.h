// The program's QApplication. Qt's event handling is no handler of the
// program's, yet it runs the controls' own code (painting above all), which
// may run out of memory as a handler may: whatever an event's handling
// throws for want of memory ends in the runtime's fatal error here, as in a
// handler.
#pragma once

#include <QApplication>

namespace form {

class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace form
