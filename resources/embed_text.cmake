# Writes the scroll text as a C++ byte list: -DTEXT_FILE=... -DOUT_FILE=...
file(READ "${TEXT_FILE}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT_FILE}.new" "// Generated from resources/scroll.txt; do not edit.\n${bytes}\n")
file(COPY_FILE "${OUT_FILE}.new" "${OUT_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_FILE}.new")
