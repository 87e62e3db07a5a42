# SPDX-License-Identifier: MIT
# End-to-end tests of mp3tidy.exe under Wine in Xvfb, one ctest test per
# scenario. They share one Wine prefix, booted once by the setup test, and
# run one at a time.
find_program(MP3TIDY_XVFB Xvfb)
find_program(MP3TIDY_XDOTOOL xdotool)
find_program(MP3TIDY_XCLIP xclip)
if(NOT TARGET mp3tidy OR NOT MP3TIDY_XVFB OR NOT MP3TIDY_XDOTOOL OR NOT MP3TIDY_XCLIP)
  message(STATUS "Wine end-to-end tests left out: needs mp3tidy.exe, Xvfb, xdotool and xclip")
  return()
endif()

set(e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/wine_e2e_test.sh)
set(e2e_work ${CMAKE_BINARY_DIR}/wine-e2e)
add_test(NAME wine_e2e_boot COMMAND bash ${e2e_script} boot ${e2e_work})
set_tests_properties(wine_e2e_boot PROPERTIES FIXTURES_SETUP wine_e2e RESOURCE_LOCK wine_e2e TIMEOUT 300)
foreach(scenario rename escape close delete-tag empty folder-argument own-folder bad-call refused-run hidpi)
  add_test(NAME wine_e2e_${scenario} COMMAND bash ${e2e_script} ${scenario} ${e2e_work} $<TARGET_FILE:mp3tidy>)
  set_tests_properties(wine_e2e_${scenario} PROPERTIES
    FIXTURES_REQUIRED wine_e2e RESOURCE_LOCK wine_e2e TIMEOUT 180 LABELS e2e)
endforeach()
# The main window's texts against their controls at 96, 144 and 192 dpi.
add_test(NAME wine_e2e_layout
  COMMAND bash ${e2e_script} layout ${e2e_work} $<TARGET_FILE:main_window_layout_test>)
set_tests_properties(wine_e2e_layout PROPERTIES
  FIXTURES_REQUIRED wine_e2e RESOURCE_LOCK wine_e2e TIMEOUT 300 LABELS e2e)
