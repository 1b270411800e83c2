/*
 * Hands the runtime to reveal::loadProgram, runs its message loop, and returns 0 once that loop
 * returns.
 */
#include "app/start_program.h"

#include "runtime/runtime.h"
#include "reveal/handlers.h"

int startProgram(form::Runtime& runtime)
{
    reveal::loadProgram(runtime);
    runtime.runMessageLoop();
    return 0;
}
