# Windows tests of a cross build run here under Wine (Debian's wine64):
# every test program is started through the emulator below, in a Wine prefix
# that the test windows.wine_prefix makes afresh at the start of each test run
# (Windows 10; see tests/windows/make_wine_prefix.sh). Tests that run a
# program name the fixture: FIXTURES_REQUIRED wine_prefix. No display: the tests
# use Qt's offscreen platform, and Wine needs none for that.
set(VELQUIN_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's loader for 64-bit Windows programs")
set(VELQUIN_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=${VELQUIN_WINE_PREFIX} WINEDEBUG=-all ${VELQUIN_WINE})

add_test(NAME windows.wine_prefix
         COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/make_wine_prefix.sh ${VELQUIN_WINE_PREFIX})
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix
                     ENVIRONMENT VELQUIN_WINE=${VELQUIN_WINE} TIMEOUT 300)
