# Checks that includes follow the layers: app -> Plugins -> shell -> platform, nothing back up, no
# plugin including another, nothing of shell/internal (the shell's own classes: view controller,
# command queue, command delegate, configuration reader) outside the shell and the app, and inside
# platform/ nothing above the core in the core and nothing of the real web backend outside it and
# the app. Runs as part of the build (the target "layering"), or alone:
#   cmake -DSOURCE_DIR=<top of the tree> -P cmake/CheckLayers.cmake
# Both forms of include count, "..." and <...>. Each is judged by the file it lands on, found as the
# compiler finds it: a quoted include is looked for next to the including file first; both forms
# below the include folder the build gives the project's code (the top of the tree). "." and ".."
# are resolved on the way, so a path that leaves a folder and comes back elsewhere is judged where it
# comes back. When no candidate exists, every one is judged. Only includes that land in a
# folder of the tree count (an include through a macro cannot be read); tests/, bench/ and fuzz/ may
# include anything. Prints each offending line and fails when there is one.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()
cmake_path(SET root NORMALIZE "${SOURCE_DIR}")
string(REGEX REPLACE "/$" "" root "${root}")
string(LENGTH "${root}/" root_length)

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

set(failures 0)
file(GLOB_RECURSE files RELATIVE ${root}
  ${root}/platform/*.h ${root}/platform/*.cpp
  ${root}/shell/*.h ${root}/shell/*.cpp
  ${root}/Plugins/*.h ${root}/Plugins/*.cpp
  ${root}/app/*.h ${root}/app/*.cpp)
foreach(file IN LISTS files)
  layer_folder("${file}" from)
  get_filename_component(folder "${root}/${file}" DIRECTORY)
  file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      set(shown "\"${included}\"")
      set(bases "${folder}" "${root}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(included "${CMAKE_MATCH_1}")
      set(shown "<${included}>")
      set(bases "${root}")
    else()
      continue()
    endif()
    if(NOT included MATCHES "/")
      continue()  # a header next to the file, or at the top of an include folder (<vector>)
    elseif(included MATCHES "^/")
      set(bases "")
    endif()
    # Where the include can land, in the compiler's order; the first that exists is the one.
    set(landings "")
    if(NOT included MATCHES "(^|/)\\.\\.?(/|$)|//|^/")
      # A plain path (the common case): next to the file it stays in the file's own folder, which
      # may always be included; else it lands below the top of the tree as written.
      if(bases MATCHES ";" AND EXISTS "${folder}/${included}")
        continue()
      endif()
      set(landings "${root}/${included}")
    else()
      foreach(base IN LISTS bases)
        cmake_path(SET candidate NORMALIZE "${base}/${included}")
        list(APPEND landings "${candidate}")
      endforeach()
      if(NOT bases)
        cmake_path(SET candidate NORMALIZE "${included}")
        set(landings "${candidate}")
      endif()
      foreach(candidate IN LISTS landings)
        if(EXISTS "${candidate}")
          set(landings "${candidate}")
          break()
        endif()
      endforeach()
    endif()
    foreach(candidate IN LISTS landings)
      string(FIND "${candidate}" "${root}/" at)
      if(NOT at EQUAL 0)
        continue()  # outside the tree
      endif()
      string(SUBSTRING "${candidate}" ${root_length} -1 target)
      if(NOT target MATCHES "^(platform/[^/]+|Plugins/[^/]+|shell/internal|[^/]+)/")
        continue()  # at the top of the tree
      endif()
      set(to "${CMAKE_MATCH_1}")  # as layer_folder gives it
      if(NOT to MATCHES "^(platform|shell|Plugins|app|tests|bench|fuzz)(/|$)")
        continue()  # not a folder of the tree
      endif()
      # One answer per pair of folders.
      if(NOT DEFINED allowed_${from}_${to})
        may_include("${from}" "${to}" allowed_${from}_${to})
      endif()
      if(NOT allowed_${from}_${to})
        if(target STREQUAL included)
          message(STATUS "layering: ${file}: ${from} may not include ${shown}")
        else()
          message(STATUS "layering: ${file}: ${from} may not include ${shown} (${target})")
        endif()
        math(EXPR failures "${failures} + 1")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "layering: ${failures} include(s) break the layers (app -> Plugins -> shell -> platform)")
endif()
list(LENGTH files count)
message(STATUS "layering: ${count} files follow the layers")
