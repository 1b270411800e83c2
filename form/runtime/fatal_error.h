// The runtime's fatal errors and what they say. The runtime shows the box
// (error icon, title "错误") and ends the process with exit code -1 without
// running the exit routine.
#pragma once

#include <string>

namespace form {

// The texts the runtime reports (UTF-8 here; the box shows them as Unicode).
inline constexpr const char* fatalErrorTitle = "错误";
inline constexpr const char* formUnreadableMessage = "载入窗口模板数据段出错!";
inline constexpr const char* startWindowFailedMessage = "载入启动窗口失败";

// "运行时出错!\r\n\r\n错误信息：" + message + "\r\n"
std::string fatalErrorText(const std::string& message);

} // namespace form
