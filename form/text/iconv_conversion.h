// Converting text between encodings through iconv, for the GBK decoder and
// for the build-time packer that stores the texts as GBK. Header-only: the
// packer is built alone, for the build machine, without the runtime's
// libraries.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

namespace form {

// What becomes of a byte that starts an invalid or cut-off sequence.
enum class InvalidInput {
    Refuse,  // the whole conversion fails
    Replace, // `replacement` stands in for the byte, and the rest goes on
};

// `input` converted from the encoding `from` to `to` (iconv's names); nullopt
// when iconv knows no such conversion, or the input is refused.
inline std::optional<std::string> iconvConvert(const char* to, const char* from, std::string_view input,
                                               InvalidInput invalid, std::string_view replacement = {})
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    struct Close {
        iconv_t cd;
        ~Close() { iconv_close(cd); }
    } close {cd};

    std::string in(input);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::string output;
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &out, &outLeft);
        output.append(buffer, out);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (invalid == InvalidInput::Refuse)
            return std::nullopt;
        output.append(replacement);
        ++inPtr;
        --inLeft;
    }
    return output;
}

} // namespace form
