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

install(FILES packaging/orgue.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orgue)

# The Debian package. Runtime libraries come from dpkg-shlibdeps when it is
# there (it names exactly what the binaries link); without it, Debian 12's
# names are listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orgue)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Console d'orgue <orgue@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Console d'orgue : tableau des jeux, MIDI et cartes relais")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Programme de console d'orgue à tuyaux : lit la description d'un orgue, dessine\n"
  "le tableau des jeux sur un ou deux écrans tactiles, reçoit le MIDI des\n"
  "claviers, pilote les cartes relais du port parallèle et l'échantillonneur.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(ORGUE_DEB_DEPENDS "fonts-liberation2, xdg-utils, adduser")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(PREPEND ORGUE_DEB_DEPENDS "libsdl2-2.0-0, libcairo2, librtmidi6, libstdc++6, libc6, ")
  if(JACK_FOUND)
    string(PREPEND ORGUE_DEB_DEPENDS "libjack-jackd2-0 | libjack-0.125, ")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${ORGUE_DEB_DEPENDS})
# polkitd reads the power-off rule; without it only root may switch off.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
# The limits file is the administrator's to edit: an upgrade keeps the edits.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles "/etc/security/limits.d/orgue.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
