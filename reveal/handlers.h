// The program's event handlers, bound to the start window's form by name.
#pragma once

#include "runtime/bindings.h"

namespace form {
class Runtime;
class Window;
} // namespace form

namespace reveal {

// Start-up and the end of the program.
void onStartWindowCreated();
void onProgramExit();

// Smearing on the canvas and on the picture button.
void onCanvasLeftPressed(int x, int y, int keys);
void onCanvasMouseMoved(int x, int y, int keys);
void onCanvasLeftReleased(int x, int y, int keys);
void onPicBtnLeftPressed(int x, int y, int keys);
void onPicBtnMouseMoved(int x, int y, int keys);
void onPicBtnLeftReleased(int x, int y, int keys);

// The one-time hint and the replay button.
// The hint's delay, which the start-up handler gives the hint timer as its
// period: the form leaves it 0, so that the countdown begins only once the
// cover is drawn.
inline constexpr int hintDelayMs = 500;
void onHintTimerTick();
void onReplayClicked();

// The handler names and resources the start window's form refers to.
form::Bindings bindings();
// The program up to its message loop: the start window's form read with
// these bindings, the exit routine registered, the window loaded.
form::Window* loadProgram(form::Runtime& runtime);

} // namespace reveal
