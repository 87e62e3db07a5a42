# Turns XPM images into icon resources: writes an .rc fragment that holds,
# for every image, one 32-bit icon image (resource type 3) and one icon group
# of that single image (type 14) under the given name. The images' pixels go
# into the resource script as plain numbers, so no binary file has to be
# written and any resource compiler (windres, rc) can take it.
#
#   cmake -DOUTPUT=icons.rc -DICON_COUNT=n -DICON_<i>_NAME=... -DICON_<i>_FILE=...
#         -P xpm_icons.cmake          (i = 1 .. n)
cmake_minimum_required(VERSION 3.20)

set(named_colors
  black 000000 white FFFFFF red FF0000 green 00FF00 blue 0000FF yellow FFFF00 cyan 00FFFF magenta FF00FF
  gray BEBEBE grey BEBEBE darkgray A9A9A9 darkgrey A9A9A9 lightgray D3D3D3 lightgrey D3D3D3
  darkred 8B0000 darkgreen 006400 darkblue 00008B orange FFA500 navy 000080 maroon 800000 olive 808000
  purple 800080 teal 008080 silver C0C0C0 lime 00FF00)

# A colour of the XPM as "RRGGBB", or "None" for a transparent pixel.
function(parse_color colour_text out)
  string(TOLOWER "${colour_text}" lower)
  if(lower STREQUAL "none" OR lower STREQUAL "transparent")
    set(${out} None PARENT_SCOPE)
    return()
  endif()
  if(colour_text MATCHES "^#([0-9A-Fa-f]+)$")
    set(hex "${CMAKE_MATCH_1}")
    string(LENGTH "${hex}" length)
    if(length EQUAL 3)
      string(REGEX REPLACE "(.)(.)(.)" "\\1\\1\\2\\2\\3\\3" hex "${hex}")
    elseif(length EQUAL 12)
      string(REGEX REPLACE "(..)..(..)..(..).." "\\1\\2\\3" hex "${hex}")
    elseif(NOT length EQUAL 6)
      message(FATAL_ERROR "unsupported colour ${colour_text}")
    endif()
    string(TOUPPER "${hex}" hex)
    set(${out} ${hex} PARENT_SCOPE)
    return()
  endif()
  string(REPLACE " " "" lower "${lower}")
  list(FIND named_colors "${lower}" index)
  if(index LESS 0)
    message(FATAL_ERROR "unknown colour name ${colour_text}")
  endif()
  math(EXPR index "${index} + 1")
  list(GET named_colors ${index} hex)
  set(${out} ${hex} PARENT_SCOPE)
endfunction()

# Appends the little-endian bytes of value (count bytes) to the list out.
macro(append_le out value count)
  set(_v ${value})
  foreach(_i RANGE 1 ${count})
    math(EXPR _b "${_v} & 255")
    math(EXPR _v "${_v} >> 8")
    list(APPEND ${out} ${_b})
  endforeach()
endmacro()

# Writes bytes (a list of numbers, even count) as resource data words,
# sixteen to a line.
function(words_of bytes out)
  list(LENGTH bytes count)
  set(lines "")
  set(line "")
  set(i 0)
  while(i LESS count)
    math(EXPR j "${i} + 1")
    list(GET bytes ${i} lo)
    list(GET bytes ${j} hi)
    math(EXPR word "${lo} + 256 * ${hi}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND line ${word})
    list(LENGTH line in_line)
    if(in_line EQUAL 16)
      list(JOIN line ", " joined)
      list(APPEND lines "${joined}")
      set(line "")
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  if(line)
    list(JOIN line ", " joined)
    list(APPEND lines "${joined}")
  endif()
  list(JOIN lines ",\n  " words)
  set(${out} "  ${words}" PARENT_SCOPE)
endfunction()

function(icon_resources index name file out)
  file(READ "${file}" xpm)
  # A ";" would split the CMake list of strings; carry it as a byte that no
  # XPM holds.
  string(ASCII 1 semicolon_mark)
  string(REPLACE ";" "${semicolon_mark}" xpm "${xpm}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" xpm "${xpm}")
  string(REGEX MATCHALL "\"[^\"]*\"" strings "${xpm}")
  set(rows "")
  foreach(s IN LISTS strings)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" s "${s}")
    list(APPEND rows "${s}")
  endforeach()
  list(POP_FRONT rows header)
  string(REGEX MATCHALL "[0-9]+" values "${header}")
  list(GET values 0 width)
  list(GET values 1 height)
  list(GET values 2 color_count)
  list(GET values 3 chars_per_pixel)

  foreach(c RANGE 1 ${color_count})
    list(POP_FRONT rows line)
    string(SUBSTRING "${line}" 0 ${chars_per_pixel} key)
    string(SUBSTRING "${line}" ${chars_per_pixel} -1 rest)
    # "c" gives the colour visual; "m", "g4", "g" and "s" are fallbacks.
    if(rest MATCHES "[ \t]c[ \t]+(#[0-9A-Fa-f]+|[A-Za-z][A-Za-z ]*[A-Za-z]|[A-Za-z])[ \t]*($|[ \t](m|g4|g|s)[ \t])")
      set(colour_text "${CMAKE_MATCH_1}")
    elseif(rest MATCHES "[ \t][mgs]4?[ \t]+(#[0-9A-Fa-f]+|[A-Za-z]+)")
      set(colour_text "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "${file}: cannot read colour line \"${line}\"")
    endif()
    parse_color("${colour_text}" color)
    string(HEX "${key}" key_hex)
    set(color_${key_hex} ${color})
  endforeach()

  list(LENGTH rows row_count)
  if(row_count LESS height)
    message(FATAL_ERROR "${file}: ${height} rows expected, ${row_count} found")
  endif()

  # The image rows bottom up: BGRA pixels, then the transparency mask.
  set(pixels "")
  set(mask "")
  math(EXPR mask_row_bytes "((${width} + 31) / 32) * 4")
  math(EXPR last_row "${height} - 1")
  math(EXPR last_column "${width} - 1")
  foreach(y RANGE ${last_row} 0 -1)
    list(GET rows ${y} row)
    set(mask_bits 0)
    set(mask_row "")
    set(bit_count 0)
    foreach(x RANGE 0 ${last_column})
      math(EXPR at "${x} * ${chars_per_pixel}")
      string(SUBSTRING "${row}" ${at} ${chars_per_pixel} key)
      string(HEX "${key}" key_hex)
      if(NOT DEFINED color_${key_hex})
        message(FATAL_ERROR "${file}: pixel \"${key}\" has no colour")
      endif()
      set(color ${color_${key_hex}})
      math(EXPR mask_bits "${mask_bits} * 2")
      if(color STREQUAL "None")
        list(APPEND pixels 0 0 0 0)
        math(EXPR mask_bits "${mask_bits} + 1")
      else()
        string(SUBSTRING ${color} 0 2 r)
        string(SUBSTRING ${color} 2 2 g)
        string(SUBSTRING ${color} 4 2 b)
        math(EXPR r "0x${r}")
        math(EXPR g "0x${g}")
        math(EXPR b "0x${b}")
        list(APPEND pixels ${b} ${g} ${r} 255)
      endif()
      math(EXPR bit_count "${bit_count} + 1")
      if(bit_count EQUAL 8)
        list(APPEND mask_row ${mask_bits})
        set(mask_bits 0)
        set(bit_count 0)
      endif()
    endforeach()
    if(bit_count GREATER 0)
      math(EXPR mask_bits "${mask_bits} << (8 - ${bit_count})")
      list(APPEND mask_row ${mask_bits})
    endif()
    list(LENGTH mask_row have)
    while(have LESS mask_row_bytes)
      list(APPEND mask_row 0)
      math(EXPR have "${have} + 1")
    endwhile()
    list(APPEND mask ${mask_row})
  endforeach()

  math(EXPR image_bytes "${width} * ${height} * 4 + ${mask_row_bytes} * ${height}")
  math(EXPR double_height "${height} * 2")
  set(image "")
  append_le(image 40 4)              # BITMAPINFOHEADER size
  append_le(image ${width} 4)
  append_le(image ${double_height} 4)  # colour rows and mask rows
  append_le(image 1 2)               # planes
  append_le(image 32 2)              # bits per pixel
  append_le(image 0 4)               # uncompressed
  append_le(image ${image_bytes} 4)
  append_le(image 0 16)              # resolution and palette: unused
  list(APPEND image ${pixels} ${mask})
  list(LENGTH image resource_bytes)

  set(group "")
  append_le(group 0 2)               # reserved
  append_le(group 1 2)               # icons
  append_le(group 1 2)               # one image
  append_le(group ${width} 1)
  append_le(group ${height} 1)
  append_le(group 0 2)               # no palette, reserved
  append_le(group 1 2)               # planes
  append_le(group 32 2)              # bits per pixel
  append_le(group ${resource_bytes} 4)
  append_le(group ${index} 2)        # the image's resource id

  words_of("${image}" image_words)
  words_of("${group}" group_words)
  string(TOUPPER "${name}" upper_name)
  set(${out} "// ${name}: ${width} x ${height} from ${file}
${index} 3
{
${image_words}
}
\"${upper_name}\" 14
{
${group_words}
}

" PARENT_SCOPE)
endfunction()

set(script "// Generated from the XPM images at build time; do not edit.\n\n")
foreach(i RANGE 1 ${ICON_COUNT})
  icon_resources(${i} "${ICON_${i}_NAME}" "${ICON_${i}_FILE}" text)
  string(APPEND script "${text}")
endforeach()
file(WRITE "${OUTPUT}.new" "${script}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
