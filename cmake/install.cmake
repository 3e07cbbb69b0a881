# Install rules and the packages made from them: on Linux a desktop program under
# GNUInstallDirs with its desktop entry, AppStream metadata, icons and manual page, packed
# by CPack as a Debian package; on Windows the executable and the licence.

include(GNUInstallDirs)

set(TELVOR_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TELVOR_APP_ID ru.telvor.quent)

install(TARGETS telvor-quent RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX)
  # A stripped install (CPack's) also drops the compilers' version notes, as Debian's own
  # packages do: they are of no use at run time.
  if(CMAKE_OBJCOPY)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/telvor-quent\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endif()
  install(FILES ${TELVOR_PACKAGING_DIR}/telvor-quent.desktop ${TELVOR_PACKAGING_DIR}/telvor-quent-operator.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${TELVOR_PACKAGING_DIR}/${TELVOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${TELVOR_PACKAGING_DIR}/icons/hicolor/${size}x${size}/apps/telvor-quent.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${TELVOR_PACKAGING_DIR}/icons/hicolor/scalable/apps/telvor-quent.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # Debian wants the manual page and the changelog compressed, reproducibly (no name, no time).
  find_program(TELVOR_GZIP gzip REQUIRED)
  set(TELVOR_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
  configure_file(${TELVOR_PACKAGING_DIR}/changelog.in ${TELVOR_PACKAGING_OUT}/changelog @ONLY)
  add_custom_command(OUTPUT ${TELVOR_PACKAGING_OUT}/telvor-quent.1.gz
    COMMAND ${TELVOR_GZIP} -9nc ${TELVOR_PACKAGING_DIR}/telvor-quent.1 > ${TELVOR_PACKAGING_OUT}/telvor-quent.1.gz
    DEPENDS ${TELVOR_PACKAGING_DIR}/telvor-quent.1 VERBATIM)
  add_custom_command(OUTPUT ${TELVOR_PACKAGING_OUT}/changelog.gz
    COMMAND ${TELVOR_GZIP} -9nc ${TELVOR_PACKAGING_OUT}/changelog > ${TELVOR_PACKAGING_OUT}/changelog.gz
    DEPENDS ${TELVOR_PACKAGING_OUT}/changelog VERBATIM)
  add_custom_target(telvor_packaging_data ALL
    DEPENDS ${TELVOR_PACKAGING_OUT}/telvor-quent.1.gz ${TELVOR_PACKAGING_OUT}/changelog.gz)
  install(FILES ${TELVOR_PACKAGING_OUT}/telvor-quent.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(TELVOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/telvor-quent)
  install(FILES ${TELVOR_PACKAGING_DIR}/copyright ${TELVOR_PACKAGING_OUT}/changelog.gz DESTINATION ${TELVOR_DOC_DIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

# --- packages ---------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME telvor-quent)
set(CPACK_PACKAGE_VENDOR "The TELVOR-Quent developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test of short-term visual memory for numbers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY TELVOR-Quent)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/build.*/")
# The same modes whatever the umask of the machine that packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TELVOR_PACKAGE_MAINTAINER "TELVOR-Quent maintainers <maintainers@telvor-quent.example>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TELVOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The screens are laid out for the metrics of Arial and Courier New, which Liberation gives;
# fonts are found at run time, so the libraries alone do not name them. Qt's X11 platform
# plugin comes with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "TELVOR-Quent runs the method «Оперативная зрительная память на числа»,
a test of short-term visual memory for numbers used in psychological
examinations. A subject memorises nine two-digit numbers shown for fifteen
seconds and marks them among thirty-six on an answer panel, five sets in a
row.

The program scores every set, computes the mean answer time, its standard
deviation and coefficient of variation, and saves a results file with every
click and a Russian text report. The command line prints reports and a
comma-separated summary of a results folder.")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  find_program(TELVOR_MAKENSIS makensis)
  if(TELVOR_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
  endif()
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
