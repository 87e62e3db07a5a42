# mp3tidy_add_win32_resources(target [EXTRA_ICONS name xpm ...]): compiles
# the program's resources into target. The icons are made at build time from
# the same XPM images as the Linux program's.
set(MP3TIDY_WIN32_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MP3TIDY_XPM_DIR ${PROJECT_SOURCE_DIR}/resources CACHE PATH "Where the XPM images of the icons are")

function(mp3tidy_add_win32_resources target)
  cmake_parse_arguments(ARG "" "" "EXTRA_ICONS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  # Resource name and XPM image, in the order of the icon resource ids.
  set(icons
    0-ICON ${MP3TIDY_XPM_DIR}/mp3tidy.xpm
    ORB ${MP3TIDY_XPM_DIR}/orb.xpm
    KREUZ_rt ${MP3TIDY_XPM_DIR}/kreuz_rt.xpm
    HAKEN_gr ${MP3TIDY_XPM_DIR}/haken_gr.xpm
    ${ARG_EXTRA_ICONS})
  set(args "")
  set(files "")
  set(count 0)
  while(icons)
    list(POP_FRONT icons name file)
    math(EXPR count "${count} + 1")
    list(APPEND args -DICON_${count}_NAME=${name} -DICON_${count}_FILE=${file})
    list(APPEND files ${file})
  endwhile()
  add_custom_command(
    OUTPUT ${out}/icons.rc
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${out}/icons.rc -DICON_COUNT=${count} ${args}
            -P ${MP3TIDY_WIN32_RESOURCE_DIR}/xpm_icons.cmake
    DEPENDS ${files} ${MP3TIDY_WIN32_RESOURCE_DIR}/xpm_icons.cmake
    COMMENT "Making the icon resources from the XPM images"
    VERBATIM)
  # The manifest names the program's version too.
  set(MP3TIDY_MANIFEST ${out}/mp3tidy.manifest)
  configure_file(${MP3TIDY_WIN32_RESOURCE_DIR}/mp3tidy.manifest.in ${MP3TIDY_MANIFEST} @ONLY)
  configure_file(${MP3TIDY_WIN32_RESOURCE_DIR}/mp3tidy.rc.in ${out}/mp3tidy.rc @ONLY)
  set_source_files_properties(${out}/mp3tidy.rc PROPERTIES
    OBJECT_DEPENDS "${out}/icons.rc;${MP3TIDY_MANIFEST}")
  target_sources(${target} PRIVATE ${out}/mp3tidy.rc ${out}/icons.rc)
  set_source_files_properties(${out}/icons.rc PROPERTIES HEADER_FILE_ONLY TRUE)
  target_include_directories(${target} PRIVATE ${out})
  if(MSVC)
    # The manifest is the one in the resources, not one the linker makes.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
