# Compiler and linker settings of the web build, and quintavell_web_page(),
# which makes a program into a page of build-web/.
#
# The player's feeder thread stays a thread: emscripten's pthreads, which need
# SharedArrayBuffer and so a cross-origin isolated page (tools/web/serve.py
# sends the two headers). Sleep on the browser's main thread yields to the
# browser through ASYNCIFY. The mixer's sums must round exactly as on x86:
# single precision and no contraction into fused multiply-adds.
#
# Static data starts at 64 KB (GLOBAL_BASE): as on Windows, where the lowest
# 64 KB are never mapped, no pointer is below 0x10000, and the integer
# resource names (MAKEINTRESOURCE) stay apart from every string.
#
# QUINTAVELL_WEB_THREADS=OFF is the player page's own build: the same sources
# without threads, for a page that any static server can serve. The build with
# threads makes it as a build of its own (player/web/CMakeLists.txt), since
# code compiled for threads and code without them cannot share a program.
option(QUINTAVELL_WEB_THREADS "compile for emscripten's threads (off: the player page's build)" ON)
add_compile_options(-ffp-contract=off
                    "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/posix/web/library_gaps.h")
if(QUINTAVELL_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

set(QUINTAVELL_WEB_DIR ${PROJECT_SOURCE_DIR}/platform/posix/web)

# The scripts and style every page shares, copied once.
function(quintavell_web_assets)
  set(copies)
  foreach(name page.js page.css audio_worklet.js)
    list(APPEND copies ${CMAKE_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUINTAVELL_WEB_DIR}/${name} ${CMAKE_BINARY_DIR}/${name}
                       DEPENDS ${QUINTAVELL_WEB_DIR}/${name} COMMENT "Page file ${name}")
  endforeach()
  add_custom_target(quintavell_web_assets ALL DEPENDS ${copies})
endfunction()

# quintavell_web_page(TARGET PAGE JS_NAME EXPORTS functions...): TARGET builds
# JS_NAME.js, .wasm and .worker.js into the top of the build folder, beside a
# copy of the page PAGE and the scripts every page shares; the page calls the
# C functions named.
function(quintavell_web_page target page js_name)
  cmake_parse_arguments(arg "" "" "EXPORTS" ${ARGN})
  set(exports)
  foreach(name IN LISTS arg_EXPORTS)
    list(APPEND exports _${name})
  endforeach()
  list(JOIN exports "," export_list)
  set(runtime FS ENV UTF8ToString HEAPU8 HEAPU32)
  if("main" IN_LIST arg_EXPORTS)
    list(APPEND runtime callMain)
  endif()
  list(JOIN runtime "," runtime_list)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${js_name} SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # ASYNCIFY instruments only the direct calls on the way to the one
  # import that sleeps (no Sleep on the main thread comes through a
  # function pointer), so the mixer and the converters stay as they are; a
  # sleeping main thread keeps its unwound calls in 64 KB.
  # Four workers made in advance: threads start only from those, since the
  # main thread cannot wait for a new one; at most three run at once (the
  # feeder, the sound pump or the clock of null and wav:, and the one ending
  # while the next module starts).
  # 128 MB of memory, fixed: memory that grows makes every access from the
  # page's script check for a new buffer. Modules of tens of megabytes fit
  # (the heap keeps samples as 16-bit values: 8-bit ones take twice their
  # size); beyond, malloc answers null (ABORTING_MALLOC=0), and a load fails
  # with "out of memory" as on the desktop, instead of the program aborting.
  # EXIT_RUNTIME: ExitProcess ends the program and the page hears of it;
  # INVOKE_RUN=0: the page starts main itself, after the click.
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=[web_page_sleep]"
    -sGLOBAL_BASE=65536 -sPTHREAD_POOL_SIZE=4 -sINITIAL_MEMORY=134217728 -sABORTING_MALLOC=0 -sTOTAL_STACK=1048576
    -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sENVIRONMENT=web,worker
    "-sEXPORTED_FUNCTIONS=[${export_list}]"
    "-sEXPORTED_RUNTIME_METHODS=[${runtime_list}]"
    --js-library ${QUINTAVELL_WEB_DIR}/library_web.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QUINTAVELL_WEB_DIR}/library_web.js)
  get_filename_component(page_name ${page} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page_name}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${CMAKE_BINARY_DIR}/${page_name}
                     DEPENDS ${page} COMMENT "Page ${page_name}")
  add_custom_target(${target}_page ALL DEPENDS ${CMAKE_BINARY_DIR}/${page_name})
  add_dependencies(${target} ${target}_page quintavell_web_assets)
endfunction()
