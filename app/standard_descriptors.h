// Descriptors 0, 1 and 2 are always open, as setuid-safe programs make sure:
// started with one closed ("velquin 2>&-"), the first file the program or a
// library opens would take its number, and what is meant for standard error
// would end up written into that file, or into the X server's socket.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Called
// first thing in main, before anything else opens a file.
void openClosedStandardDescriptors();
