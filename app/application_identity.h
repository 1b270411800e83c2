// Who the program is to the desktop: its name, its application id (the
// name its desktop entry, icon and AppStream data are installed under) and
// its icon, compiled in so every window shows it wherever the program runs.
#pragma once

// From the build (VELQUIN_APP_ID), which names the installed files after it.
inline constexpr char applicationId[] = VELQUIN_APP_ID;

// Call once the QApplication exists and before any window is created.
void setApplicationIdentity();
