# The Debian packages, made from a build with `cpack -G DEB`:
#   quintavell         the programs (quintavell, quintavell-play) and their manual pages
#   libquintavell0     the shared library
#   libquintavell-dev  the headers, the static library, the CMake package and the .pc files
# Their dependencies on system libraries come from dpkg-shlibdeps; the
# library's shlibs file and ldconfig trigger from CPack. A build configured
# with -DCMAKE_INSTALL_PREFIX=/usr puts the libraries in Debian's multiarch
# folder (lib/x86_64-linux-gnu). Each package carries the license as its
# copyright file and a changelog, as Debian policy asks.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

set(debian_packages quintavell libquintavell0 libquintavell-dev)
set(debian_components programs library development)
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${QUINTAVELL_GZIP}
                           ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${changelog}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
                   COMMENT "Compressing the packages' changelog"
                   VERBATIM)
add_custom_target(quintavell_debian_changelog ALL DEPENDS ${changelog})
foreach(package component IN ZIP_LISTS debian_packages debian_components)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME quintavell)
set(CPACK_PACKAGE_VENDOR "The QUINTAVELL developers")
set(CPACK_PACKAGE_CONTACT "The QUINTAVELL developers <developers@quintavell.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${debian_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME quintavell)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION sound)
# SDL2 is loaded when a program first opens a window or the sound device, so
# dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libsdl2-2.0-0")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "animated intro and XM player
QUINTAVELL is a small animated intro that plays its own tracker music
through its own XM replayer. This package holds the intro, quintavell,
and the command-line player, quintavell-play, which plays XM modules on
the sound device or renders them into WAV files.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libquintavell0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# ldconfig runs from dpkg's trigger, as Debian asks (CPack's postinst and
# postrm call it as well, which does no harm).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "XM player library of QUINTAVELL
The QUINTAVELL player as a shared library with a C interface: XM modules
rendered into the program's own buffers at any rate, or played on the
sound device (through SDL2, loaded when first needed).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquintavell-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "XM player library of QUINTAVELL (development files)
The headers of the QUINTAVELL player's C interface, its static library,
the CMake package (find_package(Quintavell)) and the pkg-config files
(quintavell, quintavell-static).")

if(CMAKE_INSTALL_LIBDIR MATCHES "^lib/[^/]+-linux-gnu")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_MULTIARCH same)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_MULTIARCH same)
endif()
include(CPack)
