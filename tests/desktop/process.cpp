/*
 * Runs helper programs as child processes and waits on them for the desktop tests. Process forks
 * and execs a command with the harness's environment plus changes, output sent to a log or
 * /dev/null, and optionally a descriptor as fd 3 and an address-space limit. It owns its pid: a
 * move hands the pid over, while destruction or reassignment ends the child with SIGTERM, then
 * SIGKILL. running() reaps the child and keeps its exit status. TempDir and the polling helpers
 * give private folders and timed waits.
 */
#include "tests/desktop/process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

using namespace std::chrono_literals;

// The pointers point into `strings`, so that vector must outlive them and stay unchanged; the
// trailing null ends the list as execve requires.
std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// With no '=', find returns npos and substr keeps the whole entry, so "DISPLAY" and "DISPLAY=:5"
// share a name.
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The file a command name runs, looked up in PATH before forking: the child
// then only makes calls that are safe after a fork.
std::string executable(const std::string& command)
{
    if (command.find('/') != std::string::npos)
        return command;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // `<=` also tries an empty last field: "/a:" tries "/a/cmd", then "/cmd".
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + command;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    // When nothing matches, the bare name goes to execve, which fails, and the child exits 127.
    return command;
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& logFile, int fd3, std::optional<std::uint64_t> addressSpace)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> childEnvironment;
    // An inherited variable is dropped when any change names it, whether the change sets it or
    // removes it.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : environment)
            replaced |= nameOf(entry) == nameOf(change);
        if (!replaced)
            childEnvironment.push_back(entry);
    }
    for (const std::string& change : environment) {
        if (change.find('=') != std::string::npos)
            childEnvironment.push_back(change);
    }
    // Everything is allocated before fork, so the child only uses ready-made buffers.
    const std::string file = executable(args[0]);
    auto argvPointers = cStrings(args);
    auto envPointers = cStrings(childEnvironment);
    const std::string output = logFile.empty() ? "/dev/null" : logFile;
    const pid_t parent = getpid();

    // fork and exec rather than posix_spawn: the child asks to be sent SIGTERM
    // when the test dies, so that no server outlives a killed test run.
    m_pid = fork();
    // The parent returns here; a failed fork leaves m_pid at -1, which running() treats as not
    // running.
    if (m_pid != 0)
        return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, the child was already reparented and would
    // never get SIGTERM.
    if (getppid() != parent)
        _exit(127);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out < 0)
        _exit(127);
    dup2(out, STDOUT_FILENO);
    // Without a log file, only stdout is silenced and stderr stays the harness's own.
    if (!logFile.empty())
        dup2(out, STDERR_FILENO);
    if (fd3 >= 0) {
        if (fd3 == 3)
            fcntl(3, F_SETFD, 0); // dup2 onto itself would keep close-on-exec
        else
            dup2(fd3, 3);
    }
    if (addressSpace) {
        const rlimit limit {rlim_t(*addressSpace), rlim_t(*addressSpace)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
    }
    // 127 on any failure in the child follows the shell's "cannot run" code.
    execve(file.c_str(), argvPointers.data(), envPointers.data());
    _exit(127);
}

Process::~Process()
{
    kill();
}

Process::Process(Process&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status)
{
    // With -1, the source's destructor no longer kills the child.
    other.m_pid = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        kill();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
    }
    return *this;
}

bool Process::running()
{
    // Once m_status is set, the pid has been reaped and must not be waited for again.
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Killed by a signal gives 128 plus its number, so SIGTERM gives 143.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // A last check catches an exit during the final sleep; nullopt means the child still runs.
    running();
    return m_status;
}

void Process::kill()
{
    if (m_pid > 0 && running()) {
        ::kill(m_pid, SIGTERM);
        // Waits two seconds after SIGTERM, then two more after SIGKILL.
        if (!waitForExit(2000ms)) {
            ::kill(m_pid, SIGKILL);
            waitForExit(2000ms);
        }
    }
    // The pid is forgotten even if the child outlived SIGKILL; a kept status remains.
    m_pid = -1;
}

TempDir::TempDir()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "velquin-e2e-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        // The error code keeps the destructor from throwing.
        std::filesystem::remove_all(m_path, ignored);
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so a zero timeout still returns true when it
    // already holds.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool holdsThroughout(const std::function<bool()>& condition, std::chrono::milliseconds period)
{
    const auto end = std::chrono::steady_clock::now() + period;
    do {
        if (!condition())
            return false;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    // The condition is checked once more at the end, so it has held at both ends of the period.
    return condition();
}

std::string readLineFrom(int fd, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p {fd, POLLIN, 0};
        // Waking every 100 ms lets the deadline be checked; poll errors are retried as well.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        // Reading one byte at a time leaves everything after the newline unread in the descriptor.
        if (read(fd, &c, 1) != 1)
            break; // the writer ended before the line did
        if (c == '\n')
            return line;
        line += c;
    }
    // On timeout or end of input, a partial line is dropped, which looks the same as an empty
    // line.
    return {};
}

} // namespace e2e
