# "cmake --install" lays out the delivered program in one folder of its own,
# <prefix>/lib/korvane: the program, the core library, the PDF check program beside it, the shipped config.yaml,
# the self-test's samples ("selftest"), the window's images ("app/assets") and the licences of what it is built
# from, with the command <prefix>/bin/korvane linking to the program. The
# program finds everything beside itself, so the installation does not need
# the source tree.
set(KORVANE_PROGRAM_DIR lib/korvane)

if(NOT KORVANE_DELIVERED)
  # A development build reads config.yaml and the samples from its source tree.
  install(CODE "message(FATAL_ERROR \"Only the delivered build installs: configure it with -DKORVANE_DELIVERED=ON\")")
  return()
endif()

set_target_properties(korvane PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS korvane zel korvane_pdfprobe RUNTIME DESTINATION ${KORVANE_PROGRAM_DIR} LIBRARY DESTINATION ${KORVANE_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/config.yaml DESTINATION ${KORVANE_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tests/samples/ DESTINATION ${KORVANE_PROGRAM_DIR}/selftest)
# The window's images: the stylesheet's tick and chevrons.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/assets DESTINATION ${KORVANE_PROGRAM_DIR}/app)

# The licence of every library built into the program or loaded by it, as the
# system's packages state them (MuPDF's AGPL among them: it is linked in).
set(KORVANE_LICENCES
  mupdf libmupdf-dev  mujs libmujs-dev  jbig2dec libjbig2dec0  qt libqt6core6  qt-pdf-pdfium libqt6pdf6
  libxlsxwriter libxlsxwriter-dev  libzip libzip4  pugixml libpugixml1v5
  nlohmann-json nlohmann-json3-dev  yaml-cpp libyaml-cpp0.7  curl libcurl4  openssl libssl3  leptonica liblept5)
while(KORVANE_LICENCES)
  list(POP_FRONT KORVANE_LICENCES component package)
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${copyright})
    message(FATAL_ERROR "The licence of ${component} is missing (${copyright}): run tools/setup")
  endif()
  install(FILES ${copyright} DESTINATION ${KORVANE_PROGRAM_DIR}/licences RENAME ${component}.txt)
endwhile()

# The lock folder every user's Korvane shares, made the system's at each boot
# (systemd-tmpfiles) and, installed into the system's folder, at once.
set(KORVANE_TMPFILES_DIR /usr/lib/tmpfiles.d CACHE PATH "Where cmake --install puts the entry of the lock folder")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/korvane-locks.conf DESTINATION ${KORVANE_TMPFILES_DIR} RENAME korvane.conf)
if(KORVANE_TMPFILES_DIR MATCHES "^/(usr/lib|etc|run)/tmpfiles\\.d/?$")
  install(CODE "
    find_program(TMPFILES systemd-tmpfiles)
    if(TMPFILES AND \"\$ENV{DESTDIR}\" STREQUAL \"\")
      execute_process(COMMAND \${TMPFILES} --create ${KORVANE_TMPFILES_DIR}/korvane.conf)
    endif()
  ")
endif()

install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${KORVANE_PROGRAM_DIR}/korvane \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/korvane\" SYMBOLIC)
")
