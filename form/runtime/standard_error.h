// Lines for standard error that must get out whatever state the process is
// in: said from inside a request for memory that failed, from a signal
// handler, or while a library holds its locks. They are written with plain
// write()s: no allocation, no lock, no stdio buffer.
//
// While the program starts, what goes to descriptor 2 is held back in a file
// (see app/display_start.h); these lines go past it, to the user's real
// standard error, and anything held is passed on before the process ends
// early.
#pragma once

#include <atomic>
#include <cerrno>
#include <string_view>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace form::standard_error {

// The descriptor that reaches the user's standard error, and the one that
// holds back what was written to descriptor 2 meanwhile (-1 when nothing is
// held).
inline std::atomic<int> realDescriptor {2};
inline std::atomic<int> heldDescriptor {-1};

// Writes all of `text`, as far as the descriptor takes it.
inline void writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
#if defined(_WIN32)
        const int written = ::_write(descriptor, text.data(), static_cast<unsigned>(text.size()));
#else
        const ssize_t written = ::write(descriptor, text.data(), text.size());
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Passes on what start-up held back, once: for a process about to end
// before start-up could do it.
inline void passOnHeld()
{
#if !defined(_WIN32)
    const int held = heldDescriptor.exchange(-1);
    if (held < 0)
        return;
    char buffer[1024];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(held, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        writeAll(realDescriptor.load(), std::string_view(buffer, static_cast<std::size_t>(n)));
        offset += n;
    }
#endif
}

// "velquin: " + `message` + newline, as one write where it fits.
inline void sayLine(std::string_view message)
{
    char line[512];
    constexpr std::string_view prefix = "velquin: ";
    if (prefix.size() + message.size() + 1 > sizeof line) {
        writeAll(realDescriptor.load(), prefix);
        writeAll(realDescriptor.load(), message);
        writeAll(realDescriptor.load(), "\n");
        return;
    }
    std::size_t length = 0;
    for (const std::string_view part : {prefix, message, std::string_view("\n")}) {
        for (const char c : part)
            line[length++] = c;
    }
    writeAll(realDescriptor.load(), std::string_view(line, length));
}

} // namespace form::standard_error
