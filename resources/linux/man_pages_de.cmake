# SPDX-License-Identifier: MIT
# The German man pages (mp3tidy.de.1.in, mp3tidy-cli.de.1.in), made and
# installed as the English ones are, into man/de/man1; and the test that
# each page of either language formats without a warning and names every
# option its program's --help lists. Included by CMakeLists.txt beside it,
# after the English pages.
set(de_out ${CMAKE_CURRENT_BINARY_DIR}/de)
set(german_pages "")
foreach(page mp3tidy mp3tidy-cli)
  configure_file(${page}.de.1.in ${de_out}/${page}.1 @ONLY)
  if(MP3TIDY_GZIP)
    add_custom_command(OUTPUT ${de_out}/${page}.1.gz
      COMMAND ${MP3TIDY_GZIP} -9nkf ${de_out}/${page}.1
      DEPENDS ${de_out}/${page}.1
      VERBATIM)
    list(APPEND german_pages ${de_out}/${page}.1.gz)
  else()
    list(APPEND german_pages ${de_out}/${page}.1)
  endif()
endforeach()
add_custom_target(mp3tidy_german_man_pages ALL DEPENDS ${german_pages})
install(FILES ${german_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

find_program(MP3TIDY_MAN man)
if(MP3TIDY_TESTS AND NOT MP3TIDY_MAN)
  message(STATUS "man not found (Debian: man-db): the man page test is left out")
elseif(MP3TIDY_TESTS)
  foreach(page mp3tidy mp3tidy-cli)
    if(TARGET ${page})
      add_test(NAME man_pages_${page}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man_pages_test.sh $<TARGET_FILE:${page}>
                ${CMAKE_CURRENT_BINARY_DIR}/${page}.1 ${de_out}/${page}.1)
    endif()
  endforeach()
endif()
