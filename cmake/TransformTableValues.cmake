# SPDX-License-Identifier: ISC
# The pitch stage's sine and cosine values, generated at build time on the
# build machine and compiled into kelvorn_pitch, so that every build, the
# Windows cross build included, holds the values this machine's C library
# gives (the Linux build's own values).
#
# The generator must run here, so it is built with the build machine's native
# compiler. It is a project of its own (ExternalProject) rather than a target
# of this one: a target would get this build's compiler and flags (mingw, -m32,
# sanitizers), and a generator passed in from outside would work only for
# builds made by one script. The sub-build has its own configuration, with no
# toolchain file and none of this build's flags.
include(ExternalProject)

set(KELVORN_TABLE_GENERATOR_DIR ${CMAKE_BINARY_DIR}/table-generator)
set(KELVORN_TABLE_GENERATOR ${KELVORN_TABLE_GENERATOR_DIR}/generate-transform-tables)
ExternalProject_Add(kelvorn_table_generator
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/table-generator
  BINARY_DIR ${KELVORN_TABLE_GENERATOR_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKELVORN_EFFECT_DIR=${PROJECT_SOURCE_DIR}/effect/pitch
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${KELVORN_TABLE_GENERATOR})

set(KELVORN_TABLE_VALUES ${CMAKE_BINARY_DIR}/generated/TransformTableValues.cpp)
add_custom_command(OUTPUT ${KELVORN_TABLE_VALUES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${KELVORN_TABLE_GENERATOR} ${KELVORN_TABLE_VALUES}
  DEPENDS kelvorn_table_generator ${KELVORN_TABLE_GENERATOR}
  COMMENT "Generating the pitch stage's sine and cosine tables"
  VERBATIM)
