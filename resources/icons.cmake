# SPDX-License-Identifier: MIT
# The programs' images, drawn at build time from the SVG drawings in
# resources/ by rsvg-convert (Debian: librsvg2-bin): the program icon at the
# sizes of the icon theme or of a Windows icon, and the window's status
# glyphs at every scale a desktop offers, so that no image is ever a small
# one blown up. Included once by the top CMakeLists.txt; the target
# mp3tidy_images makes them all, and the programs depend on it.
#
# Set here for the rest of the build:
#   MP3TIDY_GLYPH_IMAGES  name, scale in percent, PNG: four entries a glyph
#                         image (the fourth: the drawing's name)
#   MP3TIDY_ICON_PNGS     size, PNG: the program icon's sizes
#   MP3TIDY_EMBEDDED_IMAGES_HEADER  (Linux) the glyphs and the window icons
#                         as PNG bytes in a C++ header
#   MP3TIDY_ICO_DIR       (Windows) mp3tidy.ico and one icon per glyph
include_guard(GLOBAL)

find_program(MP3TIDY_RSVG_CONVERT rsvg-convert REQUIRED)

set(source_dir ${CMAKE_CURRENT_LIST_DIR})
set(image_dir ${PROJECT_BINARY_DIR}/images)
file(MAKE_DIRECTORY ${image_dir})

# The program icon's sizes: the icon theme's (hicolor), or a Windows icon's.
if(WIN32)
  set(icon_sizes 16 20 24 32 40 48 64 256)
else()
  set(icon_sizes 16 24 32 48 64 128 256)
endif()
# The scales, in percent, of the desktops' scale settings; a window shows
# the drawing of its own scale.
set(glyph_scales 100 125 150 175 200 225 250 300 350 400)
# Each glyph: the name the program shows it by, its drawing, and its size in
# pixels at 100 %.
set(glyphs
  ORB orb 23 12
  KREUZ_rt kreuz_rt 16 16
  HAKEN_gr haken_gr 16 16)

set(all_images "")

function(mp3tidy_render_png svg output width height)
  add_custom_command(OUTPUT ${output}
    COMMAND ${MP3TIDY_RSVG_CONVERT} --width=${width} --height=${height} --output=${output} ${svg}
    DEPENDS ${svg}
    VERBATIM)
endfunction()

set(MP3TIDY_ICON_PNGS "")
foreach(size IN LISTS icon_sizes)
  set(png ${image_dir}/mp3tidy-${size}.png)
  mp3tidy_render_png(${source_dir}/mp3tidy.svg ${png} ${size} ${size})
  list(APPEND MP3TIDY_ICON_PNGS ${size} ${png})
  list(APPEND all_images ${png})
endforeach()

# A size at a scale: size * percent / 100 with halves rounded up, as the
# windows round it.
set(MP3TIDY_GLYPH_IMAGES "")
set(remaining ${glyphs})
while(remaining)
  list(POP_FRONT remaining name drawing width height)
  foreach(percent IN LISTS glyph_scales)
    math(EXPR w "(${width} * ${percent} + 50) / 100")
    math(EXPR h "(${height} * ${percent} + 50) / 100")
    set(png ${image_dir}/${drawing}-${percent}.png)
    mp3tidy_render_png(${source_dir}/${drawing}.svg ${png} ${w} ${h})
    list(APPEND MP3TIDY_GLYPH_IMAGES ${name} ${percent} ${png} ${drawing})
    list(APPEND all_images ${png})
  endforeach()
endwhile()

if(WIN32)
  # Windows icons, made by icotool (Debian: icoutils): the images as
  # 32-bit bitmaps, the 256-pixel one as PNG, as Windows keeps it.
  find_program(MP3TIDY_ICOTOOL icotool REQUIRED)
  set(MP3TIDY_ICO_DIR ${image_dir})
  set(icon_args "")
  set(icon_files "")
  set(pairs ${MP3TIDY_ICON_PNGS})
  while(pairs)
    list(POP_FRONT pairs size png)
    if(size EQUAL 256)
      list(APPEND icon_args --raw=${png})
    else()
      list(APPEND icon_args ${png})
    endif()
    list(APPEND icon_files ${png})
  endwhile()
  add_custom_command(OUTPUT ${image_dir}/mp3tidy.ico
    COMMAND ${MP3TIDY_ICOTOOL} --create --output=${image_dir}/mp3tidy.ico ${icon_args}
    DEPENDS ${icon_files}
    VERBATIM)
  list(APPEND all_images ${image_dir}/mp3tidy.ico)
  set(remaining ${glyphs})
  while(remaining)
    list(POP_FRONT remaining name drawing width height)
    set(pngs "")
    foreach(percent IN LISTS glyph_scales)
      list(APPEND pngs ${image_dir}/${drawing}-${percent}.png)
    endforeach()
    add_custom_command(OUTPUT ${image_dir}/${drawing}.ico
      COMMAND ${MP3TIDY_ICOTOOL} --create --output=${image_dir}/${drawing}.ico ${pngs}
      DEPENDS ${pngs}
      VERBATIM)
    list(APPEND all_images ${image_dir}/${drawing}.ico)
  endwhile()
else()
  # The Linux window carries its glyphs and its window icons in the program,
  # as PNG bytes.
  set(MP3TIDY_EMBEDDED_IMAGES_HEADER ${image_dir}/embedded_images.h)
  set(embed_args "")
  set(embed_files "")
  set(entries ${MP3TIDY_GLYPH_IMAGES})
  while(entries)
    list(POP_FRONT entries name percent png drawing)
    list(APPEND embed_args ${name} ${percent} ${png})
    list(APPEND embed_files ${png})
  endwhile()
  # The window icon at the sizes a window manager shows (task bar,
  # switcher), as scales of its 16 pixels.
  foreach(size 16 32 48 64 128)
    math(EXPR percent "${size} * 100 / 16")
    list(APPEND embed_args 0-ICON ${percent} ${image_dir}/mp3tidy-${size}.png)
    list(APPEND embed_files ${image_dir}/mp3tidy-${size}.png)
  endforeach()
  string(REPLACE ";" "," embed_list "${embed_args}")
  add_custom_command(OUTPUT ${MP3TIDY_EMBEDDED_IMAGES_HEADER}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${MP3TIDY_EMBEDDED_IMAGES_HEADER} -DIMAGES=${embed_list}
            -P ${source_dir}/embed_images.cmake
    DEPENDS ${embed_files} ${source_dir}/embed_images.cmake
    VERBATIM)
  list(APPEND all_images ${MP3TIDY_EMBEDDED_IMAGES_HEADER})
endif()

add_custom_target(mp3tidy_images ALL DEPENDS ${all_images})
