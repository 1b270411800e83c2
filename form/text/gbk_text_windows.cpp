#include "text/gbk_text.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace form {

namespace {

// GBK is Windows' code page 936.
constexpr UINT gbkCodePage = 936;

// Decodes `length` bytes that the code page must take as they are; 0 if it
// rejects any of them.
int decode(const char* bytes, int length, wchar_t* out, int room)
{
    return MultiByteToWideChar(gbkCodePage, MB_ERR_INVALID_CHARS, bytes, length, out, room);
}

} // namespace

QString fromGbk(const char* gbk)
{
    if (!gbk)
        return {};
    const std::size_t length = std::strlen(gbk);
    if (length == 0)
        return {};
    // A valid text, the usual case, in one call.
    if (length <= std::size_t(INT_MAX)) {
        const int size = decode(gbk, int(length), nullptr, 0);
        if (size > 0) {
            QString text(size, Qt::Uninitialized);
            decode(gbk, int(length), reinterpret_cast<wchar_t*>(text.data()), size);
            return text;
        }
    }
    // Otherwise character by character: a lead byte and its trail byte
    // together, or one byte alone. A sequence the code page rejects (a bad
    // trail byte, a lead byte cut off by the NUL) shows as a replacement and
    // only its first byte is stepped over, so the next byte starts afresh.
    QString text;
    text.reserve(qsizetype(length));
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk);
    std::size_t i = 0;
    while (i < length) {
        const int width = IsDBCSLeadByteEx(gbkCodePage, bytes[i]) && i + 1 < length ? 2 : 1;
        wchar_t decoded[2];
        const int count = decode(gbk + i, width, decoded, 2);
        if (count > 0) {
            text.append(QStringView(reinterpret_cast<const char16_t*>(decoded), count));
            i += std::size_t(width);
        } else {
            text.append(QChar::ReplacementCharacter);
            ++i;
        }
    }
    return text;
}

} // namespace form
