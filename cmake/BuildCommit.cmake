# SPDX-License-Identifier: ISC
# Run at every build (cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildCommit.cmake):
# writes the commit the tree was built from into a header, touching it only
# when the commit changes. A tree with changes not yet committed says so. A
# source archive made by `git archive` has the commit written into
# ArchiveCommit.txt (.gitattributes asks for that); other trees name none.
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
if(commit STREQUAL "")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/ArchiveCommit.txt archived)
  if(archived MATCHES "^([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])")
    set(commit ${CMAKE_MATCH_1})
  endif()
endif()
set(text "// Written by cmake/BuildCommit.cmake at build time.\n#pragma once\n#define KELVORN_BUILD_COMMIT \"${commit}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
