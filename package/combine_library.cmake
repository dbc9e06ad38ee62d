# Makes the package's one static library: the player's objects and the
# archives they draw on linked into a single object, in which only the calls
# of the public header stay global, so that the player's own records
# (module, title, voices, ...) and the stand-in's Windows names never meet a
# program's names of the same spelling.
#
#   cmake -DLINKER= -DOBJCOPY= -DNM= -DAR= -DHEADER= -DPREFIX= -DOBJECTS= -DARCHIVES= -DGC= -DWORK= -DOUT= -P combine_library.cmake
#
# HEADER, OBJECTS and ARCHIVES are lists separated by |; the calls kept are
# the player_ and qv_ calls the headers declare; from the archives only the members that
# the objects need are taken. PREFIX is what the system puts before a C name
# ("_" on 32-bit Windows).
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
string(REPLACE "|" ";" ARCHIVES "${ARCHIVES}")
string(REPLACE "|" ";" HEADER "${HEADER}")
set(keep "")
foreach(header_file IN LISTS HEADER)
  file(READ ${header_file} header)
  string(REGEX MATCHALL "[a-z_0-9]+\\(" calls "${header}")
  foreach(call IN LISTS calls)
    if(call MATCHES "^((player|qv)_[a-z_0-9]+)\\($")
      list(APPEND keep "${PREFIX}${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES keep)
list(JOIN keep "\n" keep_text)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/public_symbols.txt "${keep_text}\n")

# ELF keeps inline functions in section groups; the option takes them out, so
# that no group of ours can later be dropped in favour of a program's own
# copy while our now local symbols still point into it.
set(group_option "")
execute_process(COMMAND ${LINKER} --help OUTPUT_VARIABLE linker_help ERROR_QUIET)
if(linker_help MATCHES "--force-group-allocation")
  set(group_option --force-group-allocation)
endif()

# With GC (--gc-sections), sections that no public call reaches are dropped.
set(roots "")
if(GC)
  foreach(name IN LISTS keep)
    list(APPEND roots -u ${name})
  endforeach()
endif()
execute_process(COMMAND ${LINKER} -r ${group_option} ${GC} ${roots} -o ${WORK}/player_linked.o ${OBJECTS} ${ARCHIVES}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "linking the player's objects failed")
endif()
execute_process(COMMAND ${OBJCOPY} --keep-global-symbols=${WORK}/public_symbols.txt
                        ${WORK}/player_linked.o ${WORK}/player_public.o
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "hiding the player's internal names failed")
endif()
# Inline variables of the headers stay global as "unique" symbols, which
# objcopy localizes only once they are weak.
execute_process(COMMAND ${NM} -g --defined-only --format=posix ${WORK}/player_public.o
                OUTPUT_VARIABLE defined RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "listing the player's global names failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${defined}")
set(leftover "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  if(NOT name IN_LIST keep)
    string(APPEND leftover "${name}\n")
  endif()
endforeach()
file(WRITE ${WORK}/leftover_symbols.txt "${leftover}")
if(leftover)
  execute_process(COMMAND ${OBJCOPY} --weaken-symbols=${WORK}/leftover_symbols.txt ${WORK}/player_public.o ${WORK}/player_weak.o
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${OBJCOPY} --localize-symbols=${WORK}/leftover_symbols.txt ${WORK}/player_weak.o ${WORK}/player.o
                  COMMAND_ERROR_IS_FATAL ANY)
else()
  file(COPY_FILE ${WORK}/player_public.o ${WORK}/player.o)
endif()
file(REMOVE ${OUT})
execute_process(COMMAND ${AR} rcs ${OUT} ${WORK}/player.o RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "archiving the player failed")
endif()
