# SPDX-License-Identifier: MIT
# The version header (app/version.h.in), generated from project(... VERSION
# ...), with the licence's name and copyright line from LICENSE ("MIT
# License", "Copyright (c) ..."): the target mp3tidy_version, which both
# programs use, and nothing else is in its folder.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE MP3TIDY_LICENCE_NAME LIMIT_COUNT 1)
string(REGEX REPLACE " License$" "" MP3TIDY_LICENCE_NAME "${MP3TIDY_LICENCE_NAME}")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE MP3TIDY_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${PROJECT_SOURCE_DIR}/app/version.h.in ${PROJECT_BINARY_DIR}/generated/version/mp3tidy_version.h @ONLY)
add_library(mp3tidy_version INTERFACE)
target_include_directories(mp3tidy_version INTERFACE ${PROJECT_BINARY_DIR}/generated/version)
