# Installing the console as a desktop application, and its Debian package.
#
#   cmake --install build --prefix /usr        (DESTDIR=... for a staging tree)
#   cmake --install build --component sim      (the simulated network as well; never installed by default)
#   cpack --config build/CPackConfig.cmake     (stakeboard_<version>-<revision>_<arch>.deb; see scripts/package.sh)
#
# The freedesktop.org files live in packaging/ and are named after the application identifier, which main.cpp
# also hands the toolkit as the desktop file name. The install directories come from GNUInstallDirs (included by
# the top-level CMakeLists.txt before any install rule).

set(STAKEBOARD_APP_ID network.vorn.stakeboard)
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)

if(TARGET stakeboard)
  install(TARGETS stakeboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT console)

  install(FILES ${_packaging}/${STAKEBOARD_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT console)
  install(FILES ${_packaging}/${STAKEBOARD_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT console)

  # The icon theme's sizes are committed PNGs drawn from resources/logo.svg (packaging/icons/render.sh);
  # the SVG itself is the scalable one.
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${_packaging}/icons/${size}x${size}/${STAKEBOARD_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT console)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/logo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${STAKEBOARD_APP_ID}.svg COMPONENT console)

  # DOCDIR is share/doc/stakeboard, where Debian looks for the package's copyright file.
  install(FILES ${_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT console)
endif()

# The Debian package: the console and its desktop files, never the simulator (its component is left out of a
# plain install, which is what CPack runs).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stakeboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop console for operators of Vorn chain nodes")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from dpkg-shlibdeps on the installed binary; the font is only read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No public contact address exists yet; a packager who publishes the package sets "Name <address>" here.
set(STAKEBOARD_PACKAGE_MAINTAINER "Stakeboard developers" CACHE STRING
  "Maintainer field of the Debian package (Name <address>)")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STAKEBOARD_PACKAGE_MAINTAINER}")
# The extended description; CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Stakeboard registers nodes of the Vorn chain by address and port with their
RPC credentials, sorts them into groups and shows a live card per node
(height against the highest block, balance, roles, latency). From a node's
detail page it works the node's wallet: transfers, witness, community-node
and light-node deposits and votes, rewards, names, new and multi-signature
addresses.")
include(CPack)
