// A text as the program hands it to the runtime: NUL-terminated GBK. Any
// byte sequence decodes to some Unicode text without reading past the NUL.
#include "text/gbk_text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The decoder reads up to the first NUL; the copy ends in one, so an
    // over-read shows as an AddressSanitizer report.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const QString decoded = form::fromGbk(text.data());
    std::size_t bytesBeforeNul = 0;
    while (text[bytesBeforeNul] != '\0')
        ++bytesBeforeNul;
    // Every character comes from at least one byte.
    if (std::size_t(decoded.size()) > bytesBeforeNul)
        __builtin_trap();
    return 0;
}
