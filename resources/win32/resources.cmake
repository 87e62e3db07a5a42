# SPDX-License-Identifier: MIT
# mp3tidy_add_win32_resources(TARGET KIND): compiles a program's resources
# into TARGET (defined in any folder). KIND is WINDOW for mp3tidy.exe (the
# program icon, the window's glyphs and the manifest) or CONSOLE for
# mp3tidy-cli.exe (the program icon). Both carry the version information of
# project(). The icons are made at build time from the SVG drawings
# (resources/icons.cmake, target mp3tidy_images).
set(MP3TIDY_WIN32_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(mp3tidy_add_win32_resources target kind)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(MP3TIDY_RC_FILE ${target}.exe)
  set(MP3TIDY_RC_NAME ${target})
  set(icons ${MP3TIDY_ICO_DIR}/mp3tidy.ico)
  if(kind STREQUAL "WINDOW")
    set(MP3TIDY_RC_DESCRIPTION "mp3tidy - MP3-Dateien umbenennen")
    set(manifest ${out}/mp3tidy.manifest)
    configure_file(${MP3TIDY_WIN32_RESOURCE_DIR}/mp3tidy.manifest.in ${manifest} @ONLY)
    set(MP3TIDY_RC_EXTRA "ORB ICON \"${MP3TIDY_ICO_DIR}/orb.ico\"
KREUZ_rt ICON \"${MP3TIDY_ICO_DIR}/kreuz_rt.ico\"
HAKEN_gr ICON \"${MP3TIDY_ICO_DIR}/haken_gr.ico\"

CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
    list(APPEND icons ${MP3TIDY_ICO_DIR}/orb.ico ${MP3TIDY_ICO_DIR}/kreuz_rt.ico ${MP3TIDY_ICO_DIR}/haken_gr.ico
      ${manifest})
  elseif(kind STREQUAL "CONSOLE")
    set(MP3TIDY_RC_DESCRIPTION "mp3tidy-cli - MP3-Dateien umbenennen, Kommandozeile")
    set(MP3TIDY_RC_EXTRA "")
  else()
    message(FATAL_ERROR "mp3tidy_add_win32_resources: KIND is WINDOW or CONSOLE, not ${kind}")
  endif()
  configure_file(${MP3TIDY_WIN32_RESOURCE_DIR}/mp3tidy.rc.in ${out}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/${target}.rc)
  set_source_files_properties(${out}/${target}.rc TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${icons}")
  add_dependencies(${target} mp3tidy_images)
  if(MSVC AND kind STREQUAL "WINDOW")
    # The manifest is the one in the resources, not one the linker makes.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
