# The programs and their manual pages: `cmake --install` puts quintavell and
# quintavell-play in bin/ and every page under docs/ (NAME.1) in
# share/man/man1/, compressed as Debian keeps them. A page added under docs/
# is picked up at the next build.
include(GNUInstallDirs)

foreach(program IN ITEMS quintavell quintavell-play)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

if(NOT WIN32)
  find_program(QUINTAVELL_GZIP gzip REQUIRED)
  file(GLOB man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.1)
  set(man_pages "")
  foreach(source IN LISTS man_sources)
    get_filename_component(name ${source} NAME)
    set(page ${PROJECT_BINARY_DIR}/man/${name}.gz)
    # -n: no name or time in the file, so that two builds give the same bytes.
    add_custom_command(OUTPUT ${page}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                       COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${QUINTAVELL_GZIP} ${source} ${page}
                       DEPENDS ${source}
                       COMMENT "Compressing the manual page ${name}"
                       VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(quintavell_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()
