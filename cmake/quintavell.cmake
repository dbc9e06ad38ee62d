# Our own code builds with warnings as errors; third-party headers are system includes.
function(quintavell_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# quintavell_library(NAME SOURCE...): a static library of a subsystem, with the
# repository as its include root, linked to the platform seam.
function(quintavell_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC quintavell_platform_seam)
  quintavell_warnings(${name})
endfunction()
