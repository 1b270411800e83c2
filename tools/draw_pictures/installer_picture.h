// The picture on the Windows installer's welcome and finish pages: the
// sleeping cat of the cover, at the size those pages give it.
#pragma once

#include <QImage>
#include <QSize>

// What NSIS's Modern UI shows at the left of its welcome and finish pages.
inline constexpr QSize kInstallerPictureSize {164, 314};

// The cover, cut to the pages' proportions about its middle and scaled down;
// 24 bits a pixel, as a BMP for the installer wants it.
QImage renderInstallerPicture();
