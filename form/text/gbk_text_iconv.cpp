#include "text/gbk_text.h"

#include "text/iconv_conversion.h"

namespace form {

QString fromGbk(const char* gbk)
{
    if (!gbk)
        return {};
    // An invalid or cut-off sequence shows as U+FFFD, one per byte stepped over.
    const std::optional<std::string> utf8 = iconvConvert("UTF-8", "GBK", gbk, InvalidInput::Replace, "\xEF\xBF\xBD");
    return utf8 ? QString::fromUtf8(*utf8) : QString::fromLatin1(gbk);
}

} // namespace form
