# `cmake --install`: librtav.so and its three components in one library folder (librtav finds
# them beside itself), the header, the rtav tool with its manual page and bash completion, a
# pkg-config file and a CMake package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RTAV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rtav)

install(TARGETS rtav EXPORT rtavTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(component tolvane quessa firnel)
  if(TARGET ${component})
    install(TARGETS ${component}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/rtav/rtav.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rtav)
if(TARGET rtav_cli)
  install(TARGETS rtav_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Its manual page, and its bash completion where bash-completion looks for it (by the command's
  # name, loaded when the command is first completed).
  install(FILES ${PROJECT_SOURCE_DIR}/docs/rtav.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/scripts/rtav-completion.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rtav)
endif()

# rtav.pc names its folders from its own place, so that the installed tree can move (and a test
# can install into a temporary prefix).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(RTAV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(RTAV_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH RTAV_PC_UP "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" RTAV_PC_UP "${RTAV_PC_UP}")
  set(RTAV_PC_PREFIX "\${pcfiledir}/${RTAV_PC_UP}")
  set(RTAV_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/rtav.pc.in ${PROJECT_BINARY_DIR}/rtav.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rtav.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT rtavTargets NAMESPACE rtav:: DESTINATION ${RTAV_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/rtavConfig.cmake.in ${PROJECT_BINARY_DIR}/rtavConfig.cmake
  INSTALL_DESTINATION ${RTAV_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rtavConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rtavConfig.cmake ${PROJECT_BINARY_DIR}/rtavConfigVersion.cmake
  DESTINATION ${RTAV_CMAKE_PACKAGE_DIR})
