# Gives `target` an include root under which the source folder `folder` is
# seen as "<name>/...": a folder in the build tree that holds one link,
# <name>, to it. Headers are then reached only through the library that
# owns them, so an include a library's links do not allow fails to compile.
function(velquin_include_root target name folder)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
