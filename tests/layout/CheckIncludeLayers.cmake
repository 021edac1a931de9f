# Fails when a folder of the module includes a folder above it, or when the module has a
# folder the layer list does not place.
#   cmake -DROOT=<module folder> -DLAYERS=module,policy,...,platform -P CheckIncludeLayers.cmake
# LAYERS lists the folders from the top down: a folder may include itself and the folders
# after it.
string(REPLACE "," ";" layers "${LAYERS}")
set(failures "")

file(GLOB entries LIST_DIRECTORIES true "${ROOT}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    get_filename_component(name "${entry}" NAME)
    list(FIND layers "${name}" rank)
    if(rank LESS 0)
      string(APPEND failures "  ${name}/ has no place in the layer list\n")
    endif()
  endif()
endforeach()

foreach(dir IN LISTS layers)
  list(FIND layers "${dir}" rank)
  file(GLOB_RECURSE files "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.inc")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z0-9_]+)/.*" "\\1" target "${line}")
      list(FIND layers "${target}" targetRank)
      if(targetRank GREATER_EQUAL 0 AND targetRank LESS rank)
        file(RELATIVE_PATH rel "${ROOT}" "${f}")
        string(APPEND failures "  ${rel} includes ${target}/, a folder above ${dir}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "module folders include upwards:\n${failures}")
endif()
list(LENGTH layers count)
message(STATUS "${count} module folders, every include points down")
