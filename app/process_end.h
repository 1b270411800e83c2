#pragma once

// Ends the process with `code` at once where tearing the windowing platform
// down could leave it hanging: every window is gone by then, and the system
// frees what remains when the process ends. Elsewhere it returns, and main
// returns `code` through the usual teardown.
void endWhereTeardownCanHang(int code);
