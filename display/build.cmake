# The LED glyph table is compiled into the library as a string literal, so
# both LED fonts are generated from that one text file. Editing the table
# re-runs the configure step, which rewrites the include only when it changed.
set(_led_table ${CMAKE_CURRENT_SOURCE_DIR}/display/glyphs/led5x7.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_led_table})
file(READ ${_led_table} _led_text)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/generated/display/LedGlyphTable.inc.tmp
  "R\"led5x7(${_led_text})led5x7\"\n")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/generated/display/LedGlyphTable.inc.tmp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/display/LedGlyphTable.inc COPYONLY)
