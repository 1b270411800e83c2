/*
 * Gives the shared reveal state its one definition each, starting zeroed or empty.
 */
#include "reveal/state.h"

namespace reveal {

std::int32_t isSmearing = 0;
form::ControlHandle canvasWindowHandle = 0;
form::ByteSet revealSnapshot;
form::PictureHandle coverPictureHandle = 0;

} // namespace reveal
