# What "cmake --install BUILD --prefix PREFIX" (and DESTDIR) puts in place:
#   bin/velnor
#   share/velnor/Icons, share/velnor/demo     found from the binary (UI/SharedFiles)
#   share/applications/velnor.desktop
#   share/icons/hicolor/NxN/apps/velnor.png, .../scalable/apps/velnor.svg
#   share/metainfo/<id>.metainfo.xml         AppStream
#   share/man/man1/velnor.1                  made from --help at build time
if(NOT TARGET velnor)
  return()
endif()

install(TARGETS velnor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/Icons ${PROJECT_SOURCE_DIR}/share/demo
  DESTINATION ${CMAKE_INSTALL_DATADIR}/velnor
  PATTERN "*.py" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/velnor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/icons/hicolor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${PROJECT_SOURCE_DIR}/share/metainfo/velnor.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/share/metainfo/${VELNOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/share/metainfo/${VELNOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page: the text --help prints, as roff.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/velnor.1
  COMMAND ${CMAKE_COMMAND} -DVELNOR=$<TARGET_FILE:velnor> -DOUT=${PROJECT_BINARY_DIR}/velnor.1
    -DVERSION=${PROJECT_VERSION} -DDATE=${VELNOR_RELEASE_DATE} -DSCRATCH=${PROJECT_BINARY_DIR}/manpage-scratch
    -P ${PROJECT_SOURCE_DIR}/scripts/manpage.cmake
  DEPENDS velnor ${PROJECT_SOURCE_DIR}/scripts/manpage.cmake
  COMMENT "Writing the manual page velnor.1 from velnor --help"
  VERBATIM)
add_custom_target(velnor_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/velnor.1)
install(FILES ${PROJECT_BINARY_DIR}/velnor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
