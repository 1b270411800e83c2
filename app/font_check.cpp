/*
 * Writes a warning to standard error when Qt's font database lists no family for Simplified
 * Chinese; otherwise it writes nothing.
 */
#include "app/font_check.h"

#include <QFontDatabase>
#include <QStringList>

#include <cstdio>

void warnWithoutChineseFont()
{
    if (!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        return;
    std::fputs("velquin: warning: no installed font has Chinese characters, so the captions and the hint "
               "will show as boxes; install one, such as Debian's fonts-wqy-microhei\n",
               stderr);
}
