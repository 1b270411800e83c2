/*
 * Wraps a fatal error's message between the box's fixed heading and CRLF.
 */
#include "runtime/fatal_error.h"

namespace form {

std::string fatalErrorText(const std::string& message)
{
    std::string text = "运行时出错!\r\n\r\n错误信息：";
    text.append(message).append("\r\n");
    return text;
}

} // namespace form
