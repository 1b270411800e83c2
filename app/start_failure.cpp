#include "app/start_failure.h"

#include <initializer_list>

namespace {

bool mentionsAny(std::string_view text, std::initializer_list<std::string_view> phrases)
{
    for (const std::string_view phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

StartFailure classifyStartFailure(std::string_view held, std::string_view fatalMessage)
{
    // dlopen's words when mapping a library fails, and strerror(ENOMEM).
    if (mentionsAny(held, {"failed to map segment from shared object", "Cannot allocate memory"}))
        return StartFailure::OutOfMemory;
    // Only the plugins' own complaints tell a display server that is not
    // there from a plugin that is not there; the fatal message is the same.
    const bool noPlugin = mentionsAny(fatalMessage, {"no Qt platform plugin could be initialized"});
    if (noPlugin && mentionsAny(held, {"could not connect to display", "Failed to create wl_display"}))
        return StartFailure::NoDisplay;
    return StartFailure::Other;
}
