# SPDX-License-Identifier: MIT
# Writes PNG images into a C++ header as byte arrays, with a table of them:
#   cmake -DOUTPUT=header.h -DIMAGES=name,percent,file,name,percent,file,...
#         -P embed_images.cmake
# The header defines kEmbeddedImages[], rows of {name, scale in percent,
# bytes, byte count}; the including file declares struct EmbeddedImage.
cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" images "${IMAGES}")
set(arrays "")
set(rows "")
set(index 0)
while(images)
  list(POP_FRONT images name percent file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR count "${digits} / 2")
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND arrays "static const unsigned char kImage${index}[] = {\n  ${bytes}\n};\n")
  string(APPEND rows "    {\"${name}\", ${percent}, kImage${index}, ${count}},\n")
  math(EXPR index "${index} + 1")
endwhile()

file(WRITE "${OUTPUT}.new" "// Generated at build time from the SVG drawings in resources/; do not edit.
${arrays}
static const EmbeddedImage kEmbeddedImages[] = {
${rows}};
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
