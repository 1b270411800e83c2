/*
 * Maps the start window form's handler and resource names to this program's functions and assets,
 * then runs start-up in order. Each table name must match a name the form uses exactly.
 */
#include "reveal/handlers.h"

#include "assets/constant_pool.h"
#include "runtime/runtime.h"
#include "start_window/start_window_form.h"

namespace reveal {

namespace {

const form::HandlerEntry handlerTable[] = {
    {"onStartWindowCreated", &onStartWindowCreated},
    {"onCanvasLeftPressed", &onCanvasLeftPressed},
    {"onCanvasMouseMoved", &onCanvasMouseMoved},
    {"onCanvasLeftReleased", &onCanvasLeftReleased},
    {"onPicBtnLeftPressed", &onPicBtnLeftPressed},
    {"onPicBtnMouseMoved", &onPicBtnMouseMoved},
    {"onPicBtnLeftReleased", &onPicBtnLeftReleased},
    {"onHintTimerTick", &onHintTimerTick},
    {"onReplayClicked", &onReplayClicked},
};

} // namespace

form::Bindings bindings()
{
    // Static, so the span the returned Bindings holds outlives this call.
    static const form::ResourceEntry resources[] = {
        {form::start::backgroundResource, assets::hiddenPicture()},
    };
    return {handlerTable, resources};
}

form::Window* loadProgram(form::Runtime& runtime)
{
    const form::WindowForm* forms[] = {&form::start::startWindowForm()};
    // Must come before loadWindow, which needs the template that initialise builds.
    runtime.initialise(forms, bindings(), assets::constantPool());
    runtime.setExitRoutine(&onProgramExit);
    return runtime.loadWindow(form::start::windowId);
}

} // namespace reveal
