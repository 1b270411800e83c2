/*
 * Converts a NUL-terminated GBK string to a QString by running iconv into UTF-8, 256 bytes of
 * output at a time.
 */
#include "pictures/gbk_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace form {

namespace {

// Owns an iconv descriptor.
class IconvHandle {
public:
    // iconv_open reports failure as (iconv_t)-1, which valid tests before any use or close.
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (valid())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

QString fromGbk(const char* gbk)
{
    // Null gives an empty string; without a GBK converter the bytes are taken as Latin-1.
    if (!gbk)
        return {};
    IconvHandle cd("UTF-8", "GBK");
    if (!cd.valid())
        return QString::fromLatin1(gbk);

    // Copied because iconv advances a non-const input pointer.
    std::string input(gbk);
    std::string output;
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd.get(), &in, &inLeft, &out, &outLeft);
        output.append(buffer, out);
        if (result != static_cast<size_t>(-1))
            continue;
        // E2BIG means the buffer filled; its bytes are already appended, so conversion resumes
        // where it stopped.
        if (errno == E2BIG)
            continue;
        // An invalid or cut-off sequence: show a replacement and step over one byte.
        output.append("\xEF\xBF\xBD");
        ++in;
        --inLeft;
    }
    return QString::fromUtf8(output);
}

} // namespace form
