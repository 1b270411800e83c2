/*
 * Describes the start window entirely as constant data: small tables pair each event with a
 * handler name, the controls list gives each unit its kind, place and events, and the window form
 * ties these to the background resource. Nothing here calls a handler; the runtime's initialise
 * later resolves each name against the program's bindings and treats an unresolved one as fatal.
 */
#include "start_window/start_window_form.h"

namespace form::start {

namespace {

// The runtime raises created before it shows the window, so this handler runs while the window is
// still hidden.
constexpr EventBinding windowEvents[] = {
    {event::created, "onStartWindowCreated"},
};
constexpr EventBinding timerEvents[] = {
    {event::periodic, "onHintTimerTick"},
};
constexpr EventBinding replayEvents[] = {
    {event::click, "onReplayClicked"},
};
// The button and the canvas take the same three mouse events, each bound to its own handler.
constexpr EventBinding pictureButtonEvents[] = {
    {event::leftPressed, "onPicBtnLeftPressed"},
    {event::leftReleased, "onPicBtnLeftReleased"},
    {event::mouseMoved, "onPicBtnMouseMoved"},
};
constexpr EventBinding canvasEvents[] = {
    {event::leftPressed, "onCanvasLeftPressed"},
    {event::leftReleased, "onCanvasLeftReleased"},
    {event::mouseMoved, "onCanvasMouseMoved"},
};

// The canvas and the picture button are the two layers of one picture, and
// only one shows at a time: to a screen reader they are the same picture,
// and its description tells what to do in the words of the hint.
constexpr std::string_view pictureName = "图画";
constexpr std::string_view pictureHowTo = "按住鼠标左键涂一涂，有惊喜";

// Kept in form order, which the runtime's per-control bindings follow. The timer's period is 0, so
// its countdown stays stopped until a handler gives it one. The picture button starts hidden and
// the canvas shown; replay restores that pairing. The replay button is the only tab stop, so it is
// the one loadWindow can give the focus to.
constexpr ControlForm controls[] = {
    {.name = "时钟1", .unitId = hintTimer, .kind = Kind::Timer, .geometry = {304, 8, 32, 16},
     .visible = false, .events = timerEvents, .timerPeriod = 0},
    {.name = "超级链接框1", .unitId = creditLink, .kind = Kind::HyperLinker, .geometry = {80, 5, 180, 16},
     .pointer = Pointer::PointingHand, .caption = "Marnoth marnoth.example 出品", .linkTarget = ""},
    {.name = "按钮1", .unitId = replayButton, .kind = Kind::Button, .geometry = {0, 0, 40, 32},
     .tabStop = true, .pointer = Pointer::Arrow, .events = replayEvents, .caption = "重玩"},
    {.name = "图形按钮", .unitId = pictureButton, .kind = Kind::PicBtn, .geometry = {16, 32, 354, 692},
     .visible = false, .pointer = Pointer::PointingHand, .events = pictureButtonEvents,
     .accessibleName = pictureName, .accessibleDescription = pictureHowTo, .transparentColour = 0},
    {.name = "画板", .unitId = canvas, .kind = Kind::DrawPanel, .geometry = {0, 0, 354, 692},
     .pointer = Pointer::PointingHand, .events = canvasEvents, .accessibleName = pictureName,
     .accessibleDescription = pictureHowTo, .background = defaultColour, .penColour = 0,
     .brushColour = 0xFFFFFF},
};

constexpr WindowForm form = {
    .windowId = windowId,
    .unitId = windowUnit,
    .name = "窗口",
    .title = "Velquin1.0",
    .geometry = {50, 50, 354, 692},
    .backgroundPicture = backgroundResource,
    .background = rgb(0, 255, 0),
    .escapeCloses = true,
    .pointer = Pointer::Arrow,
    .controls = controls,
    .events = windowEvents,
};

// A malformed form fails the build here instead of reaching initialise's fatal error at run time.
static_assert(isWellFormed(form));
static_assert(isAnnounced(form));

} // namespace

// The form has static storage, so the pointer a runtime template keeps to it stays valid for the
// whole program.
const WindowForm& startWindowForm()
{
    return form;
}

} // namespace form::start
