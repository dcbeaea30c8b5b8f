# Checks that includes follow the layers: app -> Plugins -> shell -> platform, nothing back up, no
# plugin including another, nothing of shell/internal (the shell's own classes: view controller,
# command queue, command delegate, configuration reader) outside the shell and the app, and inside
# platform/ nothing above the core in the core and nothing of the real web backend outside it and
# the app. Runs as part of the build (the target "layering"), or alone:
#   cmake -DSOURCE_DIR=<top of the tree> -P cmake/CheckLayers.cmake
# Only quoted includes that name a folder of the tree count; tests/, bench/ and fuzz/ may include
# anything. Prints each offending line and fails when there is one.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

# The folder an include or a file belongs to: "platform/<part>", "Plugins/<name>", "shell/internal"
# or the top folder.
function(layer_folder path out)
  if(path MATCHES "^(platform|Plugins)/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(path MATCHES "^shell/internal/")
    set(${out} "shell/internal" PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Whether code in folder `from` may include a header of folder `to`.
function(may_include from to out)
  set(ok FALSE)
  if(from STREQUAL to)
    set(ok TRUE)
  elseif(to STREQUAL "shell/internal")
    if(from MATCHES "^(shell|shell/internal|app)$")
      set(ok TRUE)
    endif()
  elseif(from STREQUAL "platform/core")
    set(ok FALSE)
  elseif(from MATCHES "^platform/")
    # Any platform part over the core; the real web backend only for itself.
    if(to MATCHES "^platform/" AND NOT to STREQUAL "platform/web-gtk")
      set(ok TRUE)
    endif()
  elseif(from MATCHES "^shell")
    if((to MATCHES "^platform/" AND NOT to STREQUAL "platform/web-gtk") OR to STREQUAL "shell")
      set(ok TRUE)
    endif()
  elseif(from MATCHES "^Plugins/")
    if((to MATCHES "^platform/" AND NOT to STREQUAL "platform/web-gtk") OR to STREQUAL "shell")
      set(ok TRUE)
    endif()
  elseif(from STREQUAL "app")
    if(to MATCHES "^(platform|Plugins)/" OR to STREQUAL "shell")
      set(ok TRUE)
    endif()
  else()
    set(ok TRUE)  # tests, bench, fuzz
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

set(known_tops platform shell Plugins app tests bench fuzz)
set(failures 0)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/shell/*.h ${SOURCE_DIR}/shell/*.cpp
  ${SOURCE_DIR}/Plugins/*.h ${SOURCE_DIR}/Plugins/*.cpp
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
foreach(file IN LISTS files)
  layer_folder("${file}" from)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(NOT included MATCHES "^([^/]+)/")
      continue()  # a header next to the file
    endif()
    list(FIND known_tops "${CMAKE_MATCH_1}" top)
    if(top EQUAL -1)
      continue()  # not a folder of the tree
    endif()
    layer_folder("${included}" to)
    may_include("${from}" "${to}" ok)
    if(NOT ok)
      message(STATUS "layering: ${file}: ${from} may not include \"${included}\"")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "layering: ${failures} include(s) break the layers (app -> Plugins -> shell -> platform)")
endif()
list(LENGTH files count)
message(STATUS "layering: ${count} files follow the layers")
