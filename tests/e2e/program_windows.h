// What the end-to-end tests know of the program's windows without asking
// it: their titles, and where its controls lie over the picture.
#pragma once

#include <QRect>

#include <string>

namespace program_windows {

inline const std::string title = "Velquin1.0";
inline const std::string hintTitle = "Marnothmarnoth.example";
inline const std::string fatalTitle = "错误";
// Controls over the picture, in client coordinates.
inline const QRect replayButton(0, 0, 40, 32);
inline const QRect creditLink(80, 5, 180, 16);

} // namespace program_windows
