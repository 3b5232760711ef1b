# `cmake --install`: a portable program folder <prefix>/lib/quovix (its settings
# and data live beside the program), the launcher <prefix>/bin/quovix, and under
# <prefix>/share the menu entry, the icons and the AppStream file.
set(QUOVIX_PROGRAM_DIR lib/quovix)

add_custom_target(quovix_programs)
foreach(_t Quovix QuovixExeExchange Tobrel)
  if(TARGET ${_t})
    install(TARGETS ${_t} RUNTIME DESTINATION ${QUOVIX_PROGRAM_DIR})
    add_dependencies(quovix_programs ${_t})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/sounds/reminder.wav DESTINATION ${QUOVIX_PROGRAM_DIR})

# The launcher finds the program folder from its own place, wherever the prefix is.
set(_gen ${CMAKE_BINARY_DIR}/install)
file(WRITE ${_gen}/quovix
  "#!/bin/sh\n"
  "# Starts Quovix from its program folder, where its settings and data live.\n"
  "here=$(dirname \"$(readlink -f \"$0\")\")\n"
  "exec \"$here/../${QUOVIX_PROGRAM_DIR}/Quovix\" \"$@\"\n")
install(PROGRAMS ${_gen}/quovix DESTINATION bin)

foreach(_size 16 32 48 64 128)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/images/quovix_${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME quovix.png)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/quovix.metainfo.xml ${_gen}/org.quovix.Quovix.metainfo.xml @ONLY)
install(FILES ${_gen}/org.quovix.Quovix.metainfo.xml DESTINATION share/metainfo)

# The menu entry names the launcher by its full path, known only when installing.
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/resources/desktop/quovix.desktop.in\" _entry)
  string(REPLACE \"@QUOVIX_LAUNCHER@\" \"\${CMAKE_INSTALL_PREFIX}/bin/quovix\" _entry \"\${_entry}\")
  file(WRITE \"${_gen}/quovix.desktop\" \"\${_entry}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE FILES \"${_gen}/quovix.desktop\")
")
