# What a console PC gets: the console and its MIDI tool in bin/, the demo
# organ (with its help.rtf) in share/orgue/demo, the manual page, and the
# system files that let the organist's own account drive the port, switch
# the PC off and run in real time. Included at the end of the top CMakeLists,
# after every target exists. Test programs, benchmarks and the picture tool
# are for developers and are not installed.
include(GNUInstallDirs)

set(ORGUE_SHARE ${CMAKE_INSTALL_DATADIR}/orgue)

install(TARGETS orgue RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET midi-dump)
  install(TARGETS midi-dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Only the organ's own files: a demo run in the source tree leaves its load
# log, combinations and controller source there.
install(DIRECTORY demo/ DESTINATION ${ORGUE_SHARE}/demo
  FILES_MATCHING PATTERN "*.wri" PATTERN "*.rtf" PATTERN "*.bmp" PATTERN "*.mid")

# The remote's page (HTML, CSS, JavaScript), served by the console itself.
install(DIRECTORY web/remote/ DESTINATION ${ORGUE_SHARE}/remote)

# Both start-ups are installed switched off; each user turns one on (README).
install(FILES packaging/orgue-autostart.desktop DESTINATION ${ORGUE_SHARE})
install(FILES packaging/orgue.service DESTINATION lib/systemd/user)

install(FILES packaging/60-orgue-parport.rules DESTINATION lib/udev/rules.d)
install(FILES packaging/orgue-ppdev.conf DESTINATION lib/modules-load.d)
install(FILES packaging/60-orgue.rules DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/rules.d)
# pam_limits reads /etc only, whatever the prefix.
install(FILES packaging/limits-orgue.conf DESTINATION /etc/security/limits.d RENAME orgue.conf)

# Manual pages and the Debian changelog go in compressed (gzip -n: the same
# bytes at every build).
set(ORGUE_MAN_PAGES orgue.1 midi-dump.1 orgue-kiosque.8)
set(ORGUE_MAN_GZ "")
foreach(page ${ORGUE_MAN_PAGES})
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n -c '${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}' > '${gz}'"
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}
    VERBATIM)
  list(APPEND ORGUE_MAN_GZ ${gz})
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(orgue_man ALL DEPENDS ${ORGUE_MAN_GZ})

# What lintian says of the package and why it does not apply, one reason per
# override.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orgue)

# The kiosk set-up, for root.
install(PROGRAMS packaging/orgue-kiosque DESTINATION ${CMAKE_INSTALL_SBINDIR})

set(ORGUE_DOC ${CMAKE_INSTALL_DATADIR}/doc/orgue)
install(FILES README.md packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
  DESTINATION ${ORGUE_DOC})

# The Debian package. Runtime libraries come from dpkg-shlibdeps when it is
# there (it names exactly what the binaries link); without it, Debian 12's
# names are listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orgue)
# The version is read at packaging time from what the last build found in
# git (orgue-version.cmake), so a package is never older than its binaries.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/CPackVersion.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CPackVersion.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackVersion.cmake)
set(CPACK_PACKAGE_CONTACT "${ORGUE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORGUE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console d'orgue : tableau des jeux, MIDI et cartes relais")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Programme de console d'orgue à tuyaux : lit la description d'un orgue,\n"
  "dessine le tableau des jeux sur un ou deux écrans tactiles, reçoit le MIDI\n"
  "des claviers, pilote les cartes relais du port parallèle et\n"
  "l'échantillonneur.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# polkitd reads the power-off rule: without it the console's power-off
# command would fail with no word.
set(ORGUE_DEB_DEPENDS "fonts-liberation2, adduser, polkitd")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(PREPEND ORGUE_DEB_DEPENDS "libsdl2-2.0-0, libcairo2, librtmidi6, libcpp-httplib0.11, libstdc++6, libc6, ")
  if(JACK_FOUND)
    string(PREPEND ORGUE_DEB_DEPENDS "libjack-jackd2-0 | libjack-0.125, ")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${ORGUE_DEB_DEPENDS})
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
# The limits file is the administrator's to edit: an upgrade keeps the edits.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles "/etc/security/limits.d/orgue.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/preinst
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm
  ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
