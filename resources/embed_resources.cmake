# Reads the resource script and writes two things into OUT_DIR:
#   resources.rc           - the script with absolute paths, missing files left out
#                            (a missing picture stays black, missing music plays nothing);
#   embedded_resources.cpp - every bound file as bytes, for the stand-in to serve by number.
# Run with -DRC_FILE=... -DOUT_DIR=...
file(STRINGS "${RC_FILE}" lines)
get_filename_component(rc_dir "${RC_FILE}" DIRECTORY)
set(rc_out "")
set(cpp_data "")
set(cpp_table "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9]+)[ \t]+(BITMAP|RCDATA)[ \t]+\"([^\"]+)\"")
    set(id ${CMAKE_MATCH_1})
    set(kind ${CMAKE_MATCH_2})
    set(path "${rc_dir}/${CMAKE_MATCH_3}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    string(APPEND rc_out "${id} ${kind} \"${path}\"\n")
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
    if(kind STREQUAL "BITMAP")
      set(type 2)   # RT_BITMAP
    else()
      set(type 10)  # RT_RCDATA
    endif()
    string(APPEND cpp_data "static const unsigned char resource_${id}[] = {\n${bytes}\n};\n")
    string(APPEND cpp_table "    {${id}, ${type}, resource_${id}, ${size}u},\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  set(cpp_table "    {0, 0, nullptr, 0u},\n")
endif()
file(WRITE "${OUT_DIR}/resources.rc.new" "${rc_out}")
file(WRITE "${OUT_DIR}/embedded_resources.cpp.new"
"// Generated from resources/quintavell.rc; do not edit.
#include \"platform/posix/win32/resource_table.h\"

${cpp_data}
const EmbeddedResource embedded_resources[] = {
${cpp_table}};
const int embedded_resource_count = ${count};
")
foreach(name resources.rc embedded_resources.cpp)
  file(COPY_FILE "${OUT_DIR}/${name}.new" "${OUT_DIR}/${name}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT_DIR}/${name}.new")
endforeach()
