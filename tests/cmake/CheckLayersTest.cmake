# The include check (cmake/CheckLayers.cmake) on a small tree of its own: the tree as written follows
# the layers and passes; the same tree with one more file holding one offending include, in each
# form the check reads, fails and names that include.
#   cmake -DSOURCE_DIR=<top of the project> -DWORK_DIR=<a folder for scratch trees> -P CheckLayersTest.cmake

if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "CheckLayersTest: SOURCE_DIR and WORK_DIR must be set")
endif()
# A folder of this run's own, so that runs side by side do not meet.
string(RANDOM LENGTH 12 run)
set(tree ${WORK_DIR}/${run}/tree)

# Headers in every kind of folder, and files whose includes all follow the layers: quoted and
# angle-bracketed, from the top, next to the file, through "." and "..", a system header, an include
# through a macro and one in a comment.
function(write_clean_tree)
  file(REMOVE_RECURSE ${tree})
  foreach(header IN ITEMS platform/core/Clock.h platform/ui/View.h platform/web-gtk/GtkView.h shell/Plugin.h
                          shell/internal/ViewController.h Plugins/a/A.h Plugins/b/B.h app/Main.h
                          tests/support/Harness.h)
    file(WRITE ${tree}/${header} "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/Plugins/a/A.cpp [=[
#include "Plugins/a/A.h"
#include "A.h"
#include <shell/Plugin.h>
#include "../../platform/core/Clock.h"
#include <platform/ui/../core/./Clock.h>
#include "./A.h"
#include <vector>
#include <gtest/gtest.h>
#include HEADER_OF_THE_DAY
// #include <shell/internal/ViewController.h>
]=])
  file(WRITE ${tree}/shell/Shell.cpp [=[
#include "internal/ViewController.h"
#include <shell/internal/ViewController.h>
#include <platform/ui/View.h>
]=])
  file(WRITE ${tree}/app/Main.cpp [=[
#include <shell/internal/ViewController.h>
#include "../Plugins/b/B.h"
#include <platform/web-gtk/GtkView.h>
]=])
  file(WRITE ${tree}/platform/web-gtk/GtkView.cpp "#include \"../ui/View.h\"\n#include \"platform/core/Clock.h\"\n")
  file(WRITE ${tree}/tests/support/Harness.cpp "#include <shell/internal/ViewController.h>\n")
endfunction()

function(run_check result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

set(errors "")

write_clean_tree()
run_check(result output)
if(NOT result EQUAL 0 OR NOT output MATCHES "layering: [0-9]+ files follow the layers")
  string(APPEND errors "the clean tree failed the check:\n${output}\n")
endif()

# file | its one include | what the check reports after "layering: <file>: "
set(cases
  "Plugins/a/Bad.cpp|#include <shell/internal/ViewController.h>|Plugins/a may not include <shell/internal/ViewController.h>"
  "Plugins/a/Bad.cpp|#include \"../../shell/internal/ViewController.h\"|Plugins/a may not include \"../../shell/internal/ViewController.h\" (shell/internal/ViewController.h)"
  "Plugins/a/Bad.h|#include\"shell/internal/ViewController.h\"|Plugins/a may not include \"shell/internal/ViewController.h\""
  "Plugins/a/Bad.cpp|#include <Plugins/b/B.h>|Plugins/a may not include <Plugins/b/B.h>"
  "Plugins/a/Bad.cpp|  #  include \"./../b/B.h\"|Plugins/a may not include \"./../b/B.h\" (Plugins/b/B.h)"
  # Out of the tree and back into it; an absolute path; a header not written yet.
  "Plugins/a/Bad.cpp|#include <../tree/shell/internal/ViewController.h>|Plugins/a may not include <../tree/shell/internal/ViewController.h> (shell/internal/ViewController.h)"
  "Plugins/a/Bad.cpp|#include \"${tree}/shell/internal/ViewController.h\"|Plugins/a may not include \"${tree}/shell/internal/ViewController.h\" (shell/internal/ViewController.h)"
  "Plugins/a/Bad.cpp|#include \"../../shell/internal/NotWrittenYet.h\"|Plugins/a may not include \"../../shell/internal/NotWrittenYet.h\" (shell/internal/NotWrittenYet.h)"
  "shell/Bad.cpp|#include \"../Plugins/a/A.h\"|shell may not include \"../Plugins/a/A.h\" (Plugins/a/A.h)"
  "shell/Bad.cpp|#include <shell/../app/Main.h>|shell may not include <shell/../app/Main.h> (app/Main.h)"
  "shell/Bad.cpp|#include <platform/core/../web-gtk/GtkView.h>|shell may not include <platform/core/../web-gtk/GtkView.h> (platform/web-gtk/GtkView.h)"
  "platform/core/Bad.cpp|#include \"../ui/View.h\"|platform/core may not include \"../ui/View.h\" (platform/ui/View.h)"
  "platform/ui/Bad.cpp|#include <tests/support/Harness.h>|platform/ui may not include <tests/support/Harness.h>"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 reported)
  write_clean_tree()
  file(WRITE ${tree}/${file} "${line}\n")
  run_check(result output)
  set(expected "layering: ${file}: ${reported}\n")
  string(FIND "${output}" "${expected}" at)
  if(result EQUAL 0 OR at EQUAL -1 OR NOT output MATCHES "layering: 1 include\\(s\\) break the layers")
    string(APPEND errors "${file} with '${line}': expected a failure reporting\n  ${expected}got:\n${output}\n")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR}/${run})
if(errors)
  message(FATAL_ERROR "${errors}")
endif()
list(LENGTH cases count)
message(STATUS "CheckLayersTest: the clean tree passes, ${count} offending includes fail")
