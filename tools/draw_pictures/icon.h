#pragma once

#include <QImage>

#include <array>

// The application icon: the ginger cat's head, awake, as in the hidden
// picture. Drawn afresh at every size rather than scaled from one bitmap,
// so the small sizes keep crisp, bold shapes and drop the fine detail that
// would only turn into mud.
// The build installs and compiles in the same sizes (VELQUIN_ICON_SIZES).
inline constexpr std::array<int, 8> kIconSizes = {16, 24, 32, 48, 64, 128, 256, 512};

// Pure function of the size: no clock, no randomness. Transparent outside
// the head.
QImage renderIcon(int size);
