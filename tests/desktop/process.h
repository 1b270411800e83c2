// Child processes and the waiting the harness does: a process that goes
// with its handle, a private folder, and polling for a condition.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// A child process; killed (and reaped) when the handle goes.
class Process {
public:
    Process() = default;
    // `environment` entries NAME=value set a variable, a bare NAME removes one.
    // With a `logFile` the child's stdout and stderr go there (stdout goes to
    // /dev/null otherwise); `fd3` is handed to the child as its descriptor 3;
    // `addressSpace` limits the child's address space to that many bytes.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& logFile = {}, int fd3 = -1, std::optional<std::uint64_t> addressSpace = std::nullopt);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    // The exit status once the process ended within the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void kill();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A private folder (mode 0700), removed with everything in it when the handle goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Polls `condition` every 20 ms until it holds or the timeout passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// Polls `condition` every 20 ms for the whole period; false as soon as it fails.
bool holdsThroughout(const std::function<bool()>& condition, std::chrono::milliseconds period);

// One line written to `fd` (a pipe from a starting server), without its
// newline; empty if the writer ended or the timeout passed first.
std::string readLineFrom(int fd, std::chrono::milliseconds timeout);

} // namespace e2e
