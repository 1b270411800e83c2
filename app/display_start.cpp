#include "app/display_start.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The one StartupMessages holding, for the message handler.
int realStderr = -1;
QtMessageHandler qtHandler = nullptr;

void catchFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        qtHandler(type, context, message);
        return;
    }
    // No core and no abort: nothing has been shown yet, nothing is lost.
    StartupMessages::stopHolding();
    std::fprintf(stderr, "%s\n", noDisplayMessage().c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

std::string describe(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::string(name) + " is not set";
    return std::string(name) + "=" + value;
}

} // namespace

std::string noDisplayMessage()
{
    return "velquin: no usable display server to open the window on (" + describe("DISPLAY") + ", "
        + describe("WAYLAND_DISPLAY") + ")";
}

void StartupMessages::stopHolding()
{
    std::fflush(stderr);
#ifdef Q_OS_UNIX
    if (realStderr >= 0)
        dup2(realStderr, STDERR_FILENO);
#endif
    realStderr = -1;
}

StartupMessages::StartupMessages()
{
#ifdef Q_OS_UNIX
    std::fflush(stderr);
    // Xlib and libwayland write their complaints straight to the descriptor.
    m_held = std::tmpfile();
    m_stderr = m_held ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (m_stderr >= 0 && dup2(fileno(m_held), STDERR_FILENO) < 0) {
        close(m_stderr);
        m_stderr = -1;
    }
    realStderr = m_stderr;
#endif
    qtHandler = qInstallMessageHandler(catchFatal);
}

StartupMessages::~StartupMessages()
{
    release();
}

void StartupMessages::release()
{
    if (!qtHandler)
        return;
    qInstallMessageHandler(qtHandler);
    qtHandler = nullptr;
    std::fflush(stderr);
#ifdef Q_OS_UNIX
    if (m_stderr >= 0) {
        dup2(m_stderr, STDERR_FILENO);
        close(m_stderr);
        m_stderr = -1;
        realStderr = -1;
        std::rewind(m_held);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_held)) > 0)
            std::fwrite(buffer, 1, n, stderr);
        std::fflush(stderr);
    }
#endif
    if (m_held)
        std::fclose(m_held);
    m_held = nullptr;
}
