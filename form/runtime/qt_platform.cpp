#include "runtime/qt_platform.h"

#include "runtime/standard_error.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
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
// -1 at once. Its message is on standard error by then.
constexpr unsigned boxDeadlineSeconds = 2;

#if defined(Q_OS_UNIX)
extern "C" void endAtOnce(int)
{
    standard_error::passOnHeld();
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

void noAccessibilityUpdates(QAccessibleEvent*) {}

} // namespace

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform()
{
    m_fatalIcon.reset();
    m_okIcon.reset();
#if defined(Q_OS_UNIX)
    m_wakeNotifier.reset();
    if (m_wakeRead >= 0) {
        close(m_wakeRead);
        close(m_wakeWrite);
    }
#endif
}

void QtPlatform::prepareForFatalErrors()
{
    // As the box would make it itself, at the size its style gives icons.
    QStyle* style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    m_fatalIcon = style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(QSize(size, size), qApp->devicePixelRatio());
    if (style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons)) {
        const int buttonSize = style->pixelMetric(QStyle::PM_ButtonIconSize);
        m_okIcon = style->standardIcon(QStyle::SP_DialogOkButton)
                       .pixmap(QSize(buttonSize, buttonSize), qApp->devicePixelRatio());
    }
    // Asking once sets up the accessibility bridge now, if it is to be,
    // rather than when the box is built.
    QAccessible::isActive();
#if defined(Q_OS_UNIX)
    int ends[2];
    if (m_wakeRead >= 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_wakeRead = ends[0];
    m_wakeWrite = ends[1];
    m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeRead, QSocketNotifier::Read);
    // Its activation is an event like any other: the application reports what
    // is pending once it has been handled. Waking once is enough.
    QObject::connect(m_wakeNotifier.get(), &QSocketNotifier::activated, m_wakeNotifier.get(),
                     [this] { m_wakeNotifier->setEnabled(false); });
#endif
}

void QtPlatform::fatalReportPending()
{
    guardTheEnd();
#if defined(Q_OS_UNIX)
    if (m_wakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakeWrite, &wake, 1);
    }
#endif
}

namespace {

// What the title bars Qt draws itself (on Wayland) use: a title of this size,
// and at each end up to three buttons, or the icon, of about this width.
constexpr int titleBarFontPixels = 14;
constexpr int titleBarEndsPixels = 3 * 24;

// A title bar centres the title over its whole width and cuts it where the
// window's icon and its buttons begin: a box only as wide as its text loses
// the title's ends. Windows' own message box widens itself for its title; this
// one does too, with room for an icon and three buttons on either side.
void keepTitleWhole(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setPixelSize(titleBarFontPixels);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 2 * titleBarEndsPixels;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid)
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

void QtPlatform::showMessageBox(const QString& text, const QString& title, QWindow* front)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    keepTitleWhole(box);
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
    // Without an application there is no box: the message is on standard
    // error already.
    if (!QApplication::instance())
        return;
    // The accessibility bridge would speak D-Bus for every change the box
    // makes; nothing of it may run now.
    QAccessible::installUpdateHandler(&noAccessibilityUpdates);
    // The icons as they were made ready: looked up now, in the icon theme, they
    // could wait for ever on its settings. So the OK button is the box's own,
    // not a standard one, which would look its icon up.
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton);
    if (m_fatalIcon)
        box.setIconPixmap(*m_fatalIcon);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (m_okIcon)
        ok->setIcon(QIcon(*m_okIcon));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Up once its own loop runs: from then on it is the user's to close.
    QTimer::singleShot(0, &box, &boxIsUp);
    box.exec();
}

bool QtPlatform::teardownCanHang()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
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
