# Makes the package's library object: the player's objects and the archives
# they draw on linked into a single object, in which only the public calls
# (the names that start with NAMES) stay global, so that the player's own
# records (module, title, voices, ...) and the stand-in's Windows names never
# meet a program's names of the same spelling. The object, WORK/player.o, is
# the static library's one member (ARCHIVE) and what the shared library is
# linked from; WORK/exports.def lists the public calls it defines, for a
# Windows DLL.
#
#   cmake -DCOMPILER= -DOBJCOPY= -DNM= -DAR= -DHEADERS= -DNAMES= -DPREFIX= -DOBJECTS= -DARCHIVES= -DGC=
#         -DWORK= -DARCHIVE= -P combine_library.cmake
#
# HEADERS, OBJECTS and ARCHIVES are lists separated by |; from the archives
# only the members that the objects need are taken. PREFIX is what the system
# puts before a C name ("_" on 32-bit Windows).
#
# The objects are linked by the compiler driver (COMPILER -r), which runs the
# same linker as every program's link: a relocatable object made by another
# linker (lld beside GNU ld, say) need not be one the final link reads. The
# object tools are the toolchain's own; GNU's and LLVM's both read and write
# either linker's output.
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" HEADERS "${HEADERS}")
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
string(REPLACE "|" ";" ARCHIVES "${ARCHIVES}")
set(keep "")
foreach(header IN LISTS HEADERS)
  file(READ ${header} text)
  string(REGEX MATCHALL "[a-z_0-9]+\\(" calls "${text}")
  foreach(call IN LISTS calls)
    if(call MATCHES "^(${NAMES}[a-z_0-9]+)\\($")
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
execute_process(COMMAND ${COMPILER} -Wl,--help OUTPUT_VARIABLE linker_help ERROR_QUIET)
if(linker_help MATCHES "--force-group-allocation")
  set(group_option -Wl,--force-group-allocation)
endif()

# With GC (--gc-sections), sections that no public call reaches are dropped.
# A public call the objects do not define is no root: the header may declare
# calls before they exist (and without a root nothing is collected).
set(gc_options "")
if(GC)
  execute_process(COMMAND ${NM} -g --defined-only --format=posix ${OBJECTS}
                  OUTPUT_VARIABLE defined RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "listing the player's names failed")
  endif()
  foreach(name IN LISTS keep)
    if(defined MATCHES "(^|\n)${name} ")
      list(APPEND gc_options -Wl,-u,${name})
    endif()
  endforeach()
  if(gc_options)
    list(PREPEND gc_options -Wl,${GC})
  endif()
endif()
execute_process(COMMAND ${COMPILER} -nostdlib -r ${group_option} ${gc_options} -o ${WORK}/player_linked.o
                        ${OBJECTS} ${ARCHIVES}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "linking the player's objects failed")
endif()
# A PE linker that drops duplicate copies of an inline function (COMDAT)
# leaves each reference to a dropped copy as an undefined name of its own
# beside the kept definition, which a local name would no longer meet. Such
# names stay global, renamed into a form no C or C++ name can take
# (quintavell.internal.NAME), so that they meet only each other. ELF linkers
# leave none.
execute_process(COMMAND ${NM} --format=posix ${WORK}/player_linked.o
                OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
set(undefined "")
set(defined_global "")
string(REGEX MATCHALL "[^\n]+" lines "${listed}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) U")
    list(APPEND undefined "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+) [TDRB] ")
    list(APPEND defined_global "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(renames "")
set(linked_global ${keep})
foreach(name IN LISTS undefined)
  if(name IN_LIST defined_global AND NOT name IN_LIST keep)
    string(APPEND renames "${name} quintavell.internal.${name}\n")
    list(APPEND linked_global quintavell.internal.${name})
  endif()
endforeach()
file(WRITE ${WORK}/renamed_symbols.txt "${renames}")
list(JOIN linked_global "\n" global_text)
file(WRITE ${WORK}/global_symbols.txt "${global_text}\n")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${WORK}/renamed_symbols.txt
                        --keep-global-symbols=${WORK}/global_symbols.txt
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
  if(NOT name IN_LIST linked_global)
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
# The DLL's exports: the public calls the object defines, by their C names.
execute_process(COMMAND ${NM} -g --defined-only --format=posix ${WORK}/player.o
                OUTPUT_VARIABLE defined COMMAND_ERROR_IS_FATAL ANY)
set(exports "EXPORTS\n")
foreach(name IN LISTS keep)
  if(defined MATCHES "(^|\n)${name} ")
    string(LENGTH "${PREFIX}" prefix_length)
    string(SUBSTRING "${name}" ${prefix_length} -1 c_name)
    string(APPEND exports "  ${c_name}\n")
  endif()
endforeach()
file(WRITE ${WORK}/exports.def "${exports}")
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${AR} rcs ${ARCHIVE} ${WORK}/player.o RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "archiving the player failed")
endif()
