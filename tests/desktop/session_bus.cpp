/*
 * Starts a private dbus-daemon and learns its address, and makes this process a subreaper that
 * ends leftover descendants. SessionBus passes the write end of a pipe to the daemon as its
 * descriptor 3, where --print-address=3 makes the daemon write the address, and reads one line
 * back. ChildReaper takes over orphaned descendants through prctl, and its destructor uses /proc
 * to find its remaining children and kill them.
 */
#include "tests/desktop/session_bus.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Process ids whose parent is this process.
std::vector<pid_t> children()
{
    const pid_t me = getpid();
    std::vector<pid_t> found;
    std::error_code error;
    // With the error_code overload, an unreadable /proc gives an empty scan instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only numeric names in /proc are processes; "self" and the rest are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The command name, in parentheses, may hold spaces.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // After the last ')', the stat line's next fields are the state letter and then the parent
        // pid.
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == me)
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

void reapWhatHasEnded()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

} // namespace

SessionBus::SessionBus(const std::vector<std::string>& environment)
{
    int fds[2];
    // If the pipe fails, m_address stays empty and ok() is false.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    m_daemon = Process({"dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=3"}, environment,
                       "/dev/null", fds[1]);
    // The parent's copy of the write end must be closed, or readLineFrom would not see the pipe
    // end when the daemon exits without printing.
    close(fds[1]);
    m_address = readLineFrom(fds[0], 20s);
    close(fds[0]);
}

ChildReaper::ChildReaper() : m_ok(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0)
{
}

ChildReaper::~ChildReaper()
{
    // What a bus started leaves once the bus has gone; whatever does not is
    // asked, then made, to.
    for (int signal : {SIGTERM, SIGKILL}) {
        // Each round signals every current child, then waits up to 5 s for them to go. SIGKILL is
        // only reached if some survive SIGTERM for that long.
        for (pid_t child : children())
            kill(child, signal);
        const auto end = std::chrono::steady_clock::now() + 5s;
        do {
            reapWhatHasEnded();
            // Reaping first matters: an ended child not yet waited for still appears in /proc with
            // this process as its parent.
            if (children().empty())
                return;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
    }
}

} // namespace e2e
