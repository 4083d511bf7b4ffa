# The user guide in docs/help, compiled into Sonavix.chm beside the program,
# where the Help menu looks for it. chmcmd (Debian's fp-utils) reads the
# project relative to the .hhp file and writes the .chm into its working folder.
find_program(CHMCMD_PROGRAM chmcmd)
if(NOT CHMCMD_PROGRAM)
  message(FATAL_ERROR "chmcmd not found: install fp-utils (scripts/setup does) to build the help file")
endif()

set(DIALMIRA_HELP_SOURCES
  docs/help/Sonavix.hhp docs/help/Sonavix.hhc docs/help/Sonavix.hhk docs/help/help.css
  docs/help/index.html docs/help/window.html docs/help/wiring.html docs/help/devices.html
  docs/help/commands.html docs/help/menu-file.html docs/help/menu-edit.html docs/help/menu-view.html
  docs/help/menu-help.html docs/help/settings.html docs/help/troubleshooting.html)
list(TRANSFORM DIALMIRA_HELP_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
set(DIALMIRA_HELP_FILE ${CMAKE_BINARY_DIR}/Sonavix.chm)

add_custom_command(
  OUTPUT ${DIALMIRA_HELP_FILE}
  COMMAND ${CHMCMD_PROGRAM} --verbosity 0 ${CMAKE_CURRENT_SOURCE_DIR}/docs/help/Sonavix.hhp
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${DIALMIRA_HELP_SOURCES}
  COMMENT "Compiling the help file Sonavix.chm"
  VERBATIM)
add_custom_target(dialmira_help ALL DEPENDS ${DIALMIRA_HELP_FILE})
add_dependencies(dialmira dialmira_help)
