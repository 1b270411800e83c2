// window_probe: what Windows itself says about a top-level window, for the
// end-to-end tests that drive velquin.exe under Wine from outside (they see
// only X windows and pixels).
//
//   window_probe <title>
//     Prints one line about the visible top-level window so titled, in screen
//     coordinates, and exits with 0; exits with 1 while there is none:
//       frame=<x>,<y>,<width>,<height> client=<x>,<y>,<width>,<height>
//       style=<hex> exstyle=<hex> buttons=<kind>@<x>,<y>[;...]
//     `buttons` are the boxes in the title bar, from the right, found where
//     the window's own hit test places them along the caption's middle row:
//     close, maximize, minimize, help.
//   window_probe --screen
//     Prints screen=<width>,<height>: the desktop Windows programs see.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* buttonKind(LRESULT hit)
{
    switch (hit) {
    case HTCLOSE: return "close";
    case HTMAXBUTTON: return "maximize";
    case HTMINBUTTON: return "minimize";
    case HTHELP: return "help";
    default: return nullptr;
    }
}

// Runs of one kind of button along the caption's middle row, from the right.
std::string titleBarButtons(HWND window, const RECT& frame, const POINT& clientOrigin)
{
    const int y = (frame.top + clientOrigin.y) / 2;
    std::string found;
    const char* runKind = nullptr;
    int runRight = 0;
    for (int x = frame.right - 1; x >= frame.left - 1; --x) {
        const char* kind = nullptr;
        DWORD_PTR hit = HTNOWHERE;
        if (x >= frame.left
            && SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit))
            kind = buttonKind(LRESULT(hit));
        if (kind == runKind)
            continue;
        if (runKind) {
            if (!found.empty())
                found += ';';
            found += std::string(runKind) + '@' + std::to_string((x + 1 + runRight) / 2) + ',' + std::to_string(y);
        }
        runKind = kind;
        runRight = x;
    }
    return found;
}

struct Search {
    const char* title;
    HWND found;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<Search*>(context);
    char title[256] = {};
    if (IsWindowVisible(window) && GetWindowTextA(window, title, sizeof title) > 0
        && std::strcmp(title, search->title) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_probe <title> | --screen\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--screen") == 0) {
        std::printf("screen=%d,%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    Search search {argv[1], nullptr};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return 1;
    RECT frame, client;
    POINT clientOrigin {0, 0};
    if (!GetWindowRect(search.found, &frame) || !GetClientRect(search.found, &client)
        || !ClientToScreen(search.found, &clientOrigin))
        return 1;
    const LONG_PTR style = GetWindowLongPtrW(search.found, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(search.found, GWL_EXSTYLE);
    const std::string buttons = titleBarButtons(search.found, frame, clientOrigin);
    std::printf("frame=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld style=%llx exstyle=%llx buttons=%s\n", frame.left,
                frame.top, frame.right - frame.left, frame.bottom - frame.top, clientOrigin.x, clientOrigin.y,
                client.right, client.bottom, static_cast<unsigned long long>(style),
                static_cast<unsigned long long>(exStyle), buttons.c_str());
    return 0;
}
