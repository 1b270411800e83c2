#include "installer_picture.h"

#include "layout.h"
#include "scene.h"

QImage renderInstallerPicture()
{
    const QImage cover = renderScene(Variant::Cover);
    // The pages' picture is a little wider for its height than the cover:
    // a band of the cover's full width, as tall as those proportions allow.
    const int bandHeight = layout::kWidth * kInstallerPictureSize.height() / kInstallerPictureSize.width();
    const QRect band(0, (layout::kHeight - bandHeight) / 2, layout::kWidth, bandHeight);
    return cover.copy(band)
        .scaled(kInstallerPictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}
