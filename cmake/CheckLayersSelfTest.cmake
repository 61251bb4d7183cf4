# The layer check on small made-up trees: each case writes one file with one include line and
# says whether the check must pass or fail on it (and, failing, name the file).
#   cmake -DWORK_DIR=<scratch folder> -P cmake/CheckLayersSelfTest.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR not given")
endif()

# file | include line | pass or fail
set(cases
  "src/shell/Stray.cpp|#include \"skin/WindowSkin.h\"|fail"
  "src/shell/Stray.h|  #  include \"gdip/GdipImage.h\"|fail"
  "src/shell/Stray.cpp|#include <skin/WindowSkin.h>|fail"
  "src/skin/Stray.cpp|#include \"shell/Form.h\"|fail"
  "src/base/Stray.h|#include \"win/Gbk.h\"|fail"
  "src/web/Stray.cpp|#include \"service/ServiceSession.h\"|fail"
  "src/service/Stray.cpp|#include \"skin/WindowSkin.h\"|fail"
  "src/web/Stray.cpp|#include \"settings/Deployment.h\"|fail"
  "tests/shell/StrayTest.cpp|#include \"skin/WindowSkin.h\"|fail"
  "src/shell/Fine.cpp|#include \"win/Seam.h\"|pass"
  "src/shell/Fine.cpp|#include \"base/TextBetween.h\"|pass"
  "src/shell/Fine.cpp|// #include \"skin/WindowSkin.h\"|pass"
  "src/skin/Fine.cpp|#include \"assets/Embedded.h\"|pass"
  "src/service/Fine.cpp|#include \"shell/Form.h\"|pass"
  "src/service/Fine.cpp|#include \"settings/Deployment.h\"|pass"
  "src/app/Fine.cpp|#include \"skin/WindowSkin.h\"|pass"
  "tests/shell/FineTest.cpp|#include \"support/RecordingSeam.h\"|pass"
  "tests/e2e/FineTest.cpp|#include \"skin/WindowSkin.h\"|pass")

set(wrong "")
set(n 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  math(EXPR n "${n} + 1")
  set(root "${WORK_DIR}/case${n}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/${path}" "// case ${n}\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DJC_ROOT=${root} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "fail")
    if(rc EQUAL 0)
      list(APPEND wrong "  passed, should fail: ${path}: ${line}")
    elseif(NOT err MATCHES "${path}")
      list(APPEND wrong "  failed without naming ${path}: ${err}")
    endif()
  elseif(NOT rc EQUAL 0)
    list(APPEND wrong "  failed, should pass: ${path}: ${line}\n${err}")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()

if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "The layer check judged these wrongly:\n${text}")
endif()
message("The layer check judged all ${n} made-up trees rightly.")
