#include "runtime/qt_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <unistd.h>
#endif

namespace form {

namespace {

class QtCountdown : public Countdown {
public:
    QtCountdown(int periodMs, std::function<void()> elapsed) : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, std::move(elapsed));
        m_timer->start(periodMs);
    }
    // A countdown is typically stopped from its own tick (the hint timer
    // stops itself first thing), so the timer is let go of once its signal
    // has returned rather than deleted under it.
    ~QtCountdown() override
    {
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }
    QtCountdown(const QtCountdown&) = delete;
    QtCountdown& operator=(const QtCountdown&) = delete;

private:
    QTimer* m_timer;
};

// While the fatal-error box is built and shown the process is already on
// its way to exit code -1, and the state it failed in may not allow a box:
// memory still short, a lock held by the code that failed, a structure left
// half changed. Then the end comes without the box, never as a crash or a
// wait: a crash, or a box not up within the deadline, ends the process with
// -1 at once.
constexpr unsigned boxDeadlineSeconds = 10;

#if defined(Q_OS_UNIX)
extern "C" void endAtOnce(int)
{
    _exit(255);
}

void guardTheEnd()
{
    // A crash for want of stack still finds room to run the handler.
    static char handlerStack[64 * 1024];
    stack_t stack {};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = endAtOnce;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM})
        sigaction(signal, &action, nullptr);
    alarm(boxDeadlineSeconds);
}

void boxIsUp()
{
    alarm(0);
}
#else
void guardTheEnd() {}
void boxIsUp() {}
#endif

} // namespace

void QtPlatform::showMessageBox(const QString& text, const QString& title, QWindow* front)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // The box has no owner: it blocks the whole program and closing it is
    // its own affair. It still has to stay in front of the program's window,
    // and on Wayland only a transient parent keeps it there: a click on the
    // blocked window would otherwise raise that window over the box.
    if (front) {
        box.winId();
        box.windowHandle()->setTransientParent(front);
    }
    box.exec();
}

void QtPlatform::showFatalError(const QString& title, const QString& text)
{
    guardTheEnd();
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    // Up once its own loop runs: from then on it is the user's to close.
    QTimer::singleShot(0, &box, &boxIsUp);
    box.exec();
}

void QtPlatform::endProcess(int exitCode)
{
    // No destructors and no exit routine: the runtime is in no state to run them.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

std::unique_ptr<Countdown> QtPlatform::startCountdown(int periodMs, std::function<void()> elapsed)
{
    return std::make_unique<QtCountdown>(periodMs, std::move(elapsed));
}

int QtPlatform::doubleClickInterval() const
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

int QtPlatform::doubleClickDistance() const
{
    return QGuiApplication::styleHints()->mouseDoubleClickDistance();
}

} // namespace form
