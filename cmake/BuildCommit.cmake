# SPDX-License-Identifier: ISC
# Run at every build (cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildCommit.cmake):
# writes the commit the tree was built from into a header, touching it only
# when the commit changes. A tree that is not a git checkout (a source
# archive) or that has changes not yet committed says so.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND commit "-modified")
    endif()
  else()
    set(commit "")
  endif()
endif()
set(text "// Written by cmake/BuildCommit.cmake at build time.\n#pragma once\n#define KELVORN_BUILD_COMMIT \"${commit}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
