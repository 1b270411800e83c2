// Without a font for Chinese the captions and the hint show as boxes, and
// nothing would say why: warn once, naming the package that brings one.
#pragma once

// Call once the QApplication exists.
void warnWithoutChineseFont();
