#include "runtime/fatal_error.h"

namespace form {

std::string fatalErrorText(const std::string& message)
{
    std::string text = "运行时出错!\r\n\r\n错误信息：";
    text.append(message).append("\r\n");
    return text;
}

std::string allocationFailureMessage(std::size_t bytes)
{
    // The size is printed in full, in decimal, however large the request was.
    std::string message = "分配 ";
    message.append(std::to_string(static_cast<long long>(bytes))).append(" 字节内存失败!");
    return message;
}

} // namespace form
