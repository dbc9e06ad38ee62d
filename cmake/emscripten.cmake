# Building for web browsers with Debian's emscripten:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake && cmake --build build-web
# gives build-web/index.html (the intro) and build-web/player.html (the player)
# with their scripts and WebAssembly; tools/web/serve.py build-web serves them.
#
# emcc's JavaScript optimiser needs Debian's acorn, which a newer Node.js first
# on PATH cannot see: every compile and link runs with NODE_PATH pointing at
# Debian's Node.js modules (harmless where the system Node.js is the only one).
set(QUINTAVELL_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "emscripten's own folder")
include(${QUINTAVELL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(QUINTAVELL_NODE_PATH /usr/share/nodejs CACHE PATH "where emcc's optimiser finds acorn")
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER env NODE_PATH=${QUINTAVELL_NODE_PATH})
  set(CMAKE_${lang}_LINKER_LAUNCHER env NODE_PATH=${QUINTAVELL_NODE_PATH})
endforeach()
