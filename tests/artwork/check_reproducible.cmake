# Redraws the artwork into a scratch folder and compares every file drawn
# with the one committed under assets/ (see compare_artwork.cpp for how near
# is near enough).
#   cmake -DTOOL=<velquin_draw_pictures> -DCOMPARE=<compare_artwork> -DASSETS=<assets/> -DSCRATCH=<folder>
#         -P check_reproducible.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${TOOL} ${SCRATCH} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed: ${status}")
endif()
execute_process(COMMAND ${COMPARE} ${SCRATCH} ${ASSETS} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the drawn artwork is not what assets/ holds")
endif()
file(REMOVE_RECURSE ${SCRATCH})
