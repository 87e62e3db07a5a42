# SPDX-License-Identifier: MIT
# The build settings of the project's own targets, and the layers.
#
# mp3tidy_settings carries the warnings and, where asked for, the sanitizers
# and the fuzzer's coverage hooks: every target of ours links it, and
# nothing else gets them (GoogleTest built from source keeps its own).
#
# mp3tidy_layer(TARGET USES item...) gives a target of the code an include
# folder of its own in the build tree instead of the source root: links to
# the folders and headers it may use (docs/architecture.md; the test
# `layering` checks the same rules on the sources). An include against the
# direction of the layers then does not compile. An item is a folder
# ("text"), a header ("platform/files.h") or a pattern ("platform/*.h").

add_library(mp3tidy_settings INTERFACE)
if(MSVC)
  target_compile_options(mp3tidy_settings INTERFACE /W4 /utf-8 $<$<BOOL:${MP3TIDY_WERROR}>:/WX>)
else()
  target_compile_options(mp3tidy_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${MP3TIDY_WERROR}>:-Werror>)
endif()
if(MP3TIDY_SANITIZE)
  target_compile_options(mp3tidy_settings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(mp3tidy_settings INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz targets: all code gets the fuzzer's coverage hooks, and every
# program of the build the runtime that serves them.
if(MP3TIDY_FUZZ)
  target_compile_options(mp3tidy_settings INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(mp3tidy_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()

# What the layers may use, as docs/architecture.md lists it.
set(MP3TIDY_PLATFORM_FILES platform/file_io.h platform/files.h platform/folder.h platform/status.h)
set(MP3TIDY_USES_TEXT text)
set(MP3TIDY_USES_NORMALISER normaliser text)
set(MP3TIDY_USES_TAGS tags text platform/file_io.h platform/folder.h platform/status.h)
set(MP3TIDY_USES_PLAN plan text normaliser tags ${MP3TIDY_PLATFORM_FILES})
set(MP3TIDY_USES_APP app text normaliser tags plan "platform/*.h")
set(MP3TIDY_USES_CLI cli text normaliser tags plan ${MP3TIDY_PLATFORM_FILES} platform/file_faults.h
  platform/system.h platform/start.h platform/state_files.h platform/console.h)
# An implementation folder of the platform: the interface and itself, and
# the Windows-1252 conversions at the boundary.
function(mp3tidy_platform_uses variable folder)
  set(${variable} "platform/*.h" text/cp1252.h ${folder} PARENT_SCOPE)
endfunction()

function(mp3tidy_layer target)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  set(links)
  foreach(item IN LISTS ARG_USES)
    if(item MATCHES "[*]")
      file(GLOB matched RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${item})
      list(APPEND links ${matched})
    else()
      list(APPEND links ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  foreach(link IN LISTS links)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${link})
      message(FATAL_ERROR "mp3tidy_layer(${target}): no ${link} in the sources")
    endif()
    get_filename_component(folder ${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${link} ${root}/${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PRIVATE mp3tidy_settings)
endfunction()

# Tests, tools, benchmarks and fuzz targets may use anything: the source
# root (the layer check still holds the tests to their rules).
function(mp3tidy_unlayered target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE mp3tidy_settings)
endfunction()
