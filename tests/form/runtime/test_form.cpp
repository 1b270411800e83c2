/*
 * A small test window with a timer, a link, a button, a picture button and a canvas. Each bound
 * event runs a handler that appends a Call to a shared list, noting which control held the pointer
 * capture. It then runs the optional insideHandler action. testBindings pairs the handler names
 * with these functions and names the background picture. loadTestWindow initialises a runtime with
 * all of it, and handlers dereference Runtime::current(), so one must be set before any event
 * fires.
 */
#include "tests/form/runtime/test_form.h"

#include "assets/constant_pool.h"

#include <utility>

namespace testing_support {

namespace {

using namespace form;

// The call is stored before the action runs, so a test acting from inside a handler already finds
// it at the back of calls().
void record(Call call)
{
    calls().push_back(std::move(call));
    if (insideHandler())
        insideHandler()(calls().back());
}

// Taking the name as a template argument gives each handler its own function whose address fits
// the handlers table; position and keys are recorded as zero.
template <const char* Name>
void recordPlain()
{
    record({Name, 0, 0, 0, Runtime::current()->capture()});
}

template <const char* Name>
void recordMouse(int x, int y, int keys)
{
    record({Name, x, y, keys, Runtime::current()->capture()});
}

// Each array serves both as a name in the event bindings and as a template argument, which needs
// static storage rather than a string literal.
constexpr char created[] = "created";
constexpr char tick[] = "tick";
constexpr char click[] = "click";
constexpr char canvasPressed[] = "canvasPressed";
constexpr char canvasReleased[] = "canvasReleased";
constexpr char canvasDoubleClick[] = "canvasDoubleClick";
constexpr char canvasMoved[] = "canvasMoved";
constexpr char picPressed[] = "picPressed";
constexpr char picReleased[] = "picReleased";
constexpr char picDoubleClick[] = "picDoubleClick";
constexpr char picMoved[] = "picMoved";
constexpr char picClick[] = "picClick";

constexpr EventBinding windowEvents[] = {{event::created, created}};
constexpr EventBinding timerEvents[] = {{event::periodic, tick}};
constexpr EventBinding buttonEvents[] = {{event::click, click}};
// The picture button's click is bound alongside its mouse events, while the canvas has no click
// binding.
constexpr EventBinding picEvents[] = {{event::leftPressed, picPressed},
                                      {event::leftReleased, picReleased},
                                      {event::doubleClick, picDoubleClick},
                                      {event::mouseMoved, picMoved},
                                      {event::click, picClick}};
constexpr EventBinding canvasEvents[] = {{event::leftPressed, canvasPressed},
                                         {event::leftReleased, canvasReleased},
                                         {event::doubleClick, canvasDoubleClick},
                                         {event::mouseMoved, canvasMoved}};

// The timer and the picture button start hidden, and only the button is a tab stop.
constexpr ControlForm controls[] = {
    {.name = "timer", .unitId = testTimer, .kind = Kind::Timer, .geometry = {0, 0, 16, 16}, .visible = false,
     .events = timerEvents},
    {.name = "link", .unitId = testLink, .kind = Kind::HyperLinker, .geometry = {80, 5, 180, 16},
     .pointer = Pointer::PointingHand, .caption = "link"},
    {.name = "button", .unitId = testButton, .kind = Kind::Button, .geometry = {0, 0, 40, 32}, .tabStop = true,
     .events = buttonEvents, .caption = "button"},
    {.name = "picture", .unitId = testPicBtn, .kind = Kind::PicBtn, .geometry = {100, 100, 100, 100},
     .visible = false, .events = picEvents},
    {.name = "canvas", .unitId = testCanvas, .kind = Kind::DrawPanel, .geometry = {0, 0, 300, 400},
     .events = canvasEvents},
};

constexpr WindowForm form = {
    .windowId = testWindow,
    .unitId = testWindowUnit,
    .name = "window",
    .title = "test window",
    .geometry = {0, 0, 354, 692},
    .backgroundPicture = "background",
    .background = rgb(0, 255, 0),
    .controls = controls,
    .events = windowEvents,
};
// A form that isWellFormed rejects fails the build instead of a test run.
static_assert(isWellFormed(form));

// Every name bound above appears here exactly once; mouse events use recordMouse so that x, y and
// keys are kept.
const HandlerEntry handlers[] = {
    {created, &recordPlain<created>},
    {tick, &recordPlain<tick>},
    {click, &recordPlain<click>},
    {picClick, &recordPlain<picClick>},
    {canvasPressed, &recordMouse<canvasPressed>},
    {canvasReleased, &recordMouse<canvasReleased>},
    {canvasDoubleClick, &recordMouse<canvasDoubleClick>},
    {canvasMoved, &recordMouse<canvasMoved>},
    {picPressed, &recordMouse<picPressed>},
    {picReleased, &recordMouse<picReleased>},
    {picDoubleClick, &recordMouse<picDoubleClick>},
    {picMoved, &recordMouse<picMoved>},
};

// ByteSet: dimension count 1, length 4, four bytes that are no picture.
alignas(8) const std::uint8_t pool[] = {1, 0, 0, 0, 4, 0, 0, 0, 'n', 'o', 'p', 'e'};

} // namespace

// A function-local static, so every test shares one list and nothing here clears it between tests.
std::vector<Call>& calls()
{
    static std::vector<Call> recorded;
    return recorded;
}

std::function<void(const Call&)>& insideHandler()
{
    static std::function<void(const Call&)> action;
    return action;
}

std::vector<std::string> handlerNames()
{
    std::vector<std::string> names;
    for (const Call& call : calls())
        names.push_back(call.handler);
    return names;
}

const form::WindowForm& testForm()
{
    return form;
}

form::Bindings testBindings()
{
    // The array is static so that the span handed out in Bindings stays valid after this returns.
    static const ResourceEntry resources[] = {{"background", assets::hiddenPicture()}};
    return {handlers, resources};
}

std::span<const std::uint8_t> testPool()
{
    return pool;
}

// Points at the start of the pool, that is at the ByteSet header, not at the bytes after it.
const std::uint8_t* undecodablePicture()
{
    return pool;
}

form::Window* loadTestWindow(form::Runtime& runtime)
{
    const form::WindowForm* forms[] = {&testForm()};
    // The runtime gets the program's real constant pool, not testPool.
    runtime.initialise(forms, testBindings(), assets::constantPool());
    return runtime.loadWindow(testWindow);
}

} // namespace testing_support
