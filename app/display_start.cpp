#include "app/display_start.h"

#include "app/display_option.h"
#include "app/start_failure.h"

#include "bytes/allocation_failure.h"
#include "runtime/runtime.h"
#include "runtime/standard_error.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace standard_error = form::standard_error;

// Qt's handler from before, kept for the whole run and never cleared: a
// message handled on another thread while release() puts it back may still
// be on its way to it.
std::atomic<QtMessageHandler> previousHandler {nullptr};
// Made before the handler is installed and not changed after, so that
// saying it needs no memory.
std::string noDisplayLine;

// Qt says why a plugin would not load only in its library category's debug
// messages, which are off unless QT_DEBUG_PLUGINS asks for them. They are
// turned on while Qt starts, read for a lack of memory and dropped, so that
// a platform plugin that could not be mapped is told as memory run out.
constexpr const char* libraryCategory = "qt.core.library";
std::atomic<bool> readingLibraryMessages {false};
std::atomic<bool> pluginLackedMemory {false};

bool isLibraryMessage(QtMsgType type, const QMessageLogContext& context)
{
    return readingLibraryMessages && type == QtDebugMsg && context.category
        && std::strcmp(context.category, libraryCategory) == 0;
}

void writeOut(std::string_view text)
{
    standard_error::writeAll(standard_error::realDescriptor.load(), text);
}

// The beginning of what was held back, read in place: enough to tell why
// Qt failed, which it says near the start.
std::string_view peekHeld()
{
    static char buffer[64 * 1024];
    std::size_t length = 0;
#ifdef Q_OS_UNIX
    const int held = standard_error::heldDescriptor.load();
    while (held >= 0 && length < sizeof buffer) {
        const ssize_t n = pread(held, buffer + length, sizeof buffer - length, static_cast<off_t>(length));
        if (n <= 0)
            break;
        length += static_cast<std::size_t>(n);
    }
#endif
    return {buffer, length};
}

[[noreturn]] void endStart(const QString& fatalMessage)
{
    std::fflush(stderr);
    // A request for memory failed first: it has been said already.
    if (form::Runtime::failurePending()) {
        standard_error::passOnHeld();
        std::_Exit(-1);
    }
    if (pluginLackedMemory.load()) {
        standard_error::passOnHeld();
        // The size of the mapping that failed is not known: the loader keeps it.
        standard_error::sayLine(form::allocationFailureText(0).view());
        std::_Exit(-1);
    }
    const QByteArray fatal = fatalMessage.toLocal8Bit();
    switch (classifyStartFailure(peekHeld(), std::string_view(fatal.constData(), fatal.size()))) {
    case StartFailure::NoDisplay:
        // Qt's noise about plugins and reinstalling would only mislead.
        standard_error::heldDescriptor.exchange(-1);
        writeOut(noDisplayLine);
        std::_Exit(1);
    case StartFailure::OutOfMemory:
        standard_error::passOnHeld();
        standard_error::sayLine(form::allocationFailureText(0).view());
        std::_Exit(-1);
    case StartFailure::Other:
        break;
    }
    standard_error::passOnHeld();
    writeOut(std::string_view(fatal.constData(), fatal.size()));
    writeOut("\n");
    std::_Exit(1);
}

void catchFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // No core and no abort: nothing has been shown yet, nothing is lost.
    if (type == QtFatalMsg)
        endStart(message);
    if (isLibraryMessage(type, context)) {
        if (message.contains(QLatin1String("Cannot allocate memory"))
            || message.contains(QLatin1String("failed to map segment")))
            pluginLackedMemory.store(true);
        return;
    }
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    standard_error::writeAll(2, std::string_view(line.constData(), line.size()));
}

#ifdef Q_OS_UNIX
struct sigaction previousAbortAction;

// A library that gives up with abort() while Qt starts still gets what was
// held back out; then the abort goes on as it would have.
extern "C" void passOnBeforeAbort(int)
{
    standard_error::passOnHeld();
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

// Xlib ends the process with exit(1) when its connection breaks.
extern "C" void passOnAtExit()
{
    standard_error::passOnHeld();
}
#endif

std::string describe(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::string(name) + " is not set";
    return std::string(name) + "=" + value;
}

} // namespace

std::string noDisplayMessage(int argc, const char* const* argv)
{
    const std::optional<std::string> option = displayOption(argc, argv);
    const std::string x = option ? "-display " + *option : describe("DISPLAY");
    return "velquin: no usable display server to open the window on (" + x + ", " + describe("WAYLAND_DISPLAY")
        + ")";
}

StartupMessages::StartupMessages(int argc, const char* const* argv)
{
    noDisplayLine = noDisplayMessage(argc, argv) + "\n";
#ifdef Q_OS_UNIX
    std::fflush(stderr);
    // Xlib and libwayland write their complaints straight to the descriptor.
    m_held = std::tmpfile();
    m_stderr = m_held ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (m_stderr >= 0 && dup2(fileno(m_held), STDERR_FILENO) < 0) {
        close(m_stderr);
        m_stderr = -1;
    }
    if (m_stderr >= 0) {
        standard_error::realDescriptor.store(m_stderr);
        standard_error::heldDescriptor.store(fileno(m_held));
    }
    static const bool registered = std::atexit(passOnAtExit) == 0;
    (void)registered;
    struct sigaction action {};
    action.sa_handler = passOnBeforeAbort;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &previousAbortAction);
#endif
    // Once only: a second StartupMessages must not take itself for Qt's.
    QtMessageHandler expected = nullptr;
    previousHandler.compare_exchange_strong(expected, qInstallMessageHandler(catchFatal));
    if (!qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
        readingLibraryMessages = true;
        QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
    }
    m_holding = true;
}

StartupMessages::~StartupMessages()
{
    release();
}

void StartupMessages::refuse(const std::string& reason, bool replacesHeld)
{
    if (replacesHeld)
        standard_error::heldDescriptor.exchange(-1);
    release();
    standard_error::sayLine(reason);
}

void StartupMessages::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (readingLibraryMessages) {
        QLoggingCategory::setFilterRules(QString());
        readingLibraryMessages = false;
    }
    qInstallMessageHandler(previousHandler.load());
    std::fflush(stderr);
#ifdef Q_OS_UNIX
    sigaction(SIGABRT, &previousAbortAction, nullptr);
    if (m_stderr >= 0) {
        // Descriptor 2 first, so that nothing written meanwhile is lost.
        dup2(m_stderr, STDERR_FILENO);
        standard_error::passOnHeld();
        standard_error::realDescriptor.store(STDERR_FILENO);
        close(m_stderr);
        m_stderr = -1;
    }
#endif
    standard_error::heldDescriptor.store(-1);
    if (m_held)
        std::fclose(m_held);
    m_held = nullptr;
}
